#include "platform/file_kind.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace kadrune {

namespace {

std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

// The target a link names, as it is written; empty when it cannot be read.
std::string link_target(const std::filesystem::path& path) {
  std::array<char, 4096> buffer{};
  ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::optional<std::string> not_a_file(const std::filesystem::path& path) {
  struct stat own;
  if (::lstat(path.c_str(), &own) != 0) return std::nullopt;  // nothing there
  struct stat info;
  bool reaches = ::stat(path.c_str(), &info) == 0;
  // A file that may not be looked at is for its open to tell of.
  if (!reaches && errno == EACCES) return std::nullopt;
  if (reaches && S_ISREG(info.st_mode)) return std::nullopt;
  if (!S_ISLNK(own.st_mode)) return kind_of(own.st_mode);
  std::string target = link_target(path);
  std::string link = target.empty() ? std::string("a link") : "a link to " + target;
  if (!reaches) return link + " that leads nowhere";
  return link + ", " + kind_of(info.st_mode);
}

std::optional<std::string> not_a_file(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0) return std::string("no file that can be read");
  if (S_ISREG(info.st_mode)) return std::nullopt;
  return kind_of(info.st_mode);
}

}  // namespace kadrune
