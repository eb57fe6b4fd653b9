#include "tool_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "platform/file_kind.h"

namespace kadrune::tools {

namespace {

constexpr int STDIN_FD = 0;
constexpr int STDOUT_FD = 1;

std::string reason(int error_number) { return std::generic_category().message(error_number); }

// Reads everything from an open descriptor, but never more than limit + 1
// bytes; false with errno kept on a read error.
bool read_all(int fd, std::string& bytes, std::size_t limit) {
  char buffer[65536];
  while (bytes.size() <= limit) {
    std::size_t wanted = std::min(sizeof buffer, limit + 1 - bytes.size());
    ssize_t got = ::read(fd, buffer, wanted);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

std::string too_large(const std::string& name, std::size_t limit) {
  return name + " is larger than " + size_in_words(limit) + ", more than a tool reads of it";
}

// Writes all of bytes; false with errno kept on a write error.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Writes all of bytes and closes fd; 0, or the errno of the first failure.
int write_and_close(int fd, std::string_view bytes) {
  int failure = write_all(fd, bytes) ? 0 : errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  return failure;
}

// Creates a new hidden file beside out, open for writing; -1 (and the
// reason in error) when no such file can be made.
int create_temporary(const std::filesystem::path& out, std::filesystem::path& temporary,
                     std::string& error) {
  static unsigned counter = 0;
  std::string stem = ".";
  stem += out.filename().string();
  stem += ".kadrune-";
  stem += std::to_string(static_cast<long>(::getpid()));
  stem += '-';
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = out.parent_path() / (stem + std::to_string(counter++));
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  error = reason(errno);
  return -1;
}

}  // namespace

bool is_standard_stream(const std::filesystem::path& path) {
  return path.native() == STANDARD_STREAM;
}

std::string size_in_words(std::size_t bytes) {
  constexpr std::size_t MIB = std::size_t{1} << 20;
  if (bytes % MIB == 0) return std::to_string(bytes / MIB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::optional<std::string> read_input(const std::filesystem::path& in, std::string& error,
                                      std::size_t limit) {
  std::string bytes;
  if (is_standard_stream(in)) {
    if (!read_all(STDIN_FD, bytes, limit)) {
      error = "cannot read standard input: " + reason(errno);
      return std::nullopt;
    }
    if (bytes.size() > limit) {
      error = too_large("standard input", limit);
      return std::nullopt;
    }
    return bytes;
  }
  const std::string name = in.string();
  int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open " + name + ": " + reason(errno);
    return std::nullopt;
  }
  // A file larger than the bound is not read at all; a device or a pipe is
  // read as far as the bound, and a folder fails its first read.
  struct stat info {};
  if (::fstat(fd, &info) != 0) info.st_mode = 0;
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > limit) {
    ::close(fd);
    error = too_large(name, limit);
    return std::nullopt;
  }
  bool read_ok = read_all(fd, bytes, limit);
  int read_errno = errno;
  ::close(fd);
  if (!read_ok) {
    error = "cannot read " + name + ": " + reason(read_errno);
    return std::nullopt;
  }
  if (bytes.size() > limit) {
    error = too_large(name, limit);
    return std::nullopt;
  }
  return bytes;
}

std::optional<FileStart> read_file_start(const std::filesystem::path& path, std::size_t limit,
                                         std::string& error) {
  const std::string name = path.string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = "cannot open " + name + ": " + reason(errno);
    return std::nullopt;
  }
  if (std::optional<std::string> what = not_a_file(fd)) {
    ::close(fd);
    error = name + " is " + *what + ", not a file";
    return std::nullopt;
  }
  FileStart start;
  bool read_ok = read_all(fd, start.bytes, limit);
  int read_errno = errno;
  ::close(fd);
  if (!read_ok) {
    error = "cannot read " + name + ": " + reason(read_errno);
    return std::nullopt;
  }
  if (start.bytes.size() > limit) {
    start.bytes.resize(limit);
    start.cut = true;
  }
  return start;
}

std::optional<std::string> write_output(const std::filesystem::path& out, std::string_view bytes) {
  if (is_standard_stream(out)) {
    if (!write_all(STDOUT_FD, bytes)) {
      return "cannot write standard output: " + reason(errno);
    }
    return std::nullopt;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status status = fs::status(out, ec);  // follows links
  if (fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status)) {
    // A device or a pipe: there is no file to replace, so write into it.
    int fd = ::open(out.c_str(), O_WRONLY | O_CLOEXEC);
    int failure = fd < 0 ? errno : write_and_close(fd, bytes);
    if (failure != 0) {
      return "cannot write " + out.string() + ": " + reason(failure);
    }
    return std::nullopt;
  }
  // Through a link to a file, the file is replaced and the link stays.
  fs::path target = out;
  if (fs::is_regular_file(status) && fs::is_symlink(fs::symlink_status(out, ec))) {
    fs::path resolved = fs::canonical(out, ec);
    if (!ec) target = std::move(resolved);
  }

  std::string error;
  fs::path temporary;
  int fd = create_temporary(target, temporary, error);
  if (fd < 0) return "cannot write " + out.string() + ": " + error;
  if (int failure = write_and_close(fd, bytes); failure != 0) {
    ::unlink(temporary.c_str());
    return "cannot write " + out.string() + ": " + reason(failure);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int rename_errno = errno;
    ::unlink(temporary.c_str());
    return "cannot replace " + out.string() + ": " + reason(rename_errno);
  }
  return std::nullopt;
}

}  // namespace kadrune::tools
