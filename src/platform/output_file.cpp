#include "platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/data_directory.h"

namespace kadrune {

namespace {

bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool ends_in_one_of(const std::string& name, const std::vector<std::string>& extensions) {
  for (const std::string& extension : extensions) {
    if (name.size() >= extension.size() &&
        same_name_ignoring_case(name.substr(name.size() - extension.size()), extension)) {
      return true;
    }
  }
  return false;
}

// Whether the folder holds another name of the same file (a hard link),
// among the names that keep passes.
template <typename Keep>
bool other_name_in(const std::filesystem::path& folder, const struct stat& file, Keep keep) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return false;
  const int at = ::dirfd(listing);
  bool found = false;
  while (const struct dirent* entry = ::readdir(listing)) {
    struct stat info;
    if (keep(std::string(entry->d_name)) &&
        ::fstatat(at, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        info.st_dev == file.st_dev && info.st_ino == file.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// Why the opened file, reached through the path, must not be written;
// empty when it may. Links are followed to the file itself, whose path is
// left in file.
std::string refusal(const std::string& path, int fd, const OutputPlaces& places,
                    std::filesystem::path& file) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::strerror(errno);
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) {
    // A pipe or a device reached through /dev/fd, say, lies in no folder.
    return S_ISREG(info.st_mode) ? std::strerror(errno) : "";
  }
  file = real;
  std::free(real);
  const std::filesystem::path folder = file.parent_path();
  if (same_folder(folder, places.data_folder)) {
    return "it lies in the data folder, whose files it could destroy";
  }
  if (same_folder(folder, places.save_folder) &&
      ends_in_one_of(file.filename().string(), places.save_extensions)) {
    return "in the save folder that name could be part of a saved game";
  }
  // A file with more than one name may be a file of the world, or a member
  // of a saved game, under another.
  if (S_ISREG(info.st_mode) && info.st_nlink > 1) {
    if (other_name_in(places.data_folder, info, [](const std::string&) { return true; })) {
      return "it lies in the data folder, whose files it could destroy";
    }
    if (other_name_in(places.save_folder, info, [&](const std::string& name) {
          return ends_in_one_of(name, places.save_extensions);
        })) {
      return "in the save folder that name could be part of a saved game";
    }
  }
  return "";
}

}  // namespace

Outcome<int> open_output_file(const std::string& path, const OutputPlaces& places, bool append) {
  struct stat before;
  const bool was_there = ::stat(path.c_str(), &before) == 0;
  int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0);
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) return Failure{"it is a FIFO that no program reads"};
    return Failure{std::strerror(errno)};
  }
  std::filesystem::path file;
  if (std::string why = refusal(path, fd, places, file); !why.empty()) {
    if (!was_there && !file.empty()) ::unlink(file.c_str());
    ::close(fd);
    return Failure{why};
  }
  // Writes wait, as on any pipe, for a program that reads slowly.
  int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    Failure failure{std::strerror(errno)};
    ::close(fd);
    return failure;
  }
  return fd;
}

}  // namespace kadrune
