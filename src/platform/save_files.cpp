#include "platform/save_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kadrune {

namespace {

std::string reason(int error_number) { return std::strerror(error_number); }

bool write_whole(const std::filesystem::path& path, const std::string& bytes, std::string* error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = reason(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = n < 0 ? reason(errno) : "nothing could be written";
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the new file replaces the old one.
  if (::fsync(fd) != 0 && errno != EINVAL) {
    *error = reason(errno);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) {
    *error = reason(errno);
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path DiskSaveFiles::path_of(const std::string& name) const {
  std::filesystem::path path(name);
  return path.is_absolute() ? path : folder_ / path;
}

bool DiskSaveFiles::exists(const std::string& name) {
  struct stat info;
  return ::stat(path_of(name).c_str(), &info) == 0;
}

std::optional<std::string> DiskSaveFiles::read(const std::string& name, std::string* error) {
  int fd;
  do {
    fd = ::open(path_of(name).c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *error = reason(errno);
    return std::nullopt;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    *error = "not a regular file";
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = reason(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // No saved file is anywhere near this size; a larger one is not ours.
    if (bytes.size() > (1u << 20)) {
      *error = "far too large for a saved game";
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

bool DiskSaveFiles::write_all(const std::vector<std::pair<std::string, std::string>>& files,
                              std::string* error) {
  std::vector<std::filesystem::path> temporary;
  auto remove_temporary = [&] {
    for (const auto& path : temporary) ::unlink(path.c_str());
  };
  for (const auto& [name, bytes] : files) {
    std::filesystem::path target = path_of(name);
    std::filesystem::path temp = target;
    temp.replace_filename("." + target.filename().string() + ".saving-" +
                          std::to_string(::getpid()));
    ::unlink(temp.c_str());  // a leftover of an earlier, interrupted save
    std::string why;
    if (!write_whole(temp, bytes, &why)) {
      remove_temporary();
      ::unlink(temp.c_str());
      *error = "cannot write " + name + " (" + why + ")";
      return false;
    }
    temporary.push_back(temp);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (::rename(temporary[i].c_str(), path_of(files[i].first).c_str()) != 0) {
      *error = "cannot replace " + files[i].first + " (" + reason(errno) + ")";
      remove_temporary();
      return false;
    }
  }
  return true;
}

}  // namespace kadrune
