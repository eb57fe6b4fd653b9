#include "platform/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kadrune {

namespace {

// Reads a file through a small buffer. Any read error is taken as the end of
// the data: the reader then sees a short file, never an abort.
class FileByteSource : public ByteSource {
 public:
  explicit FileByteSource(int fd) : fd_(fd) {}
  ~FileByteSource() override { ::close(fd_); }
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  bool failed() const override { return failed_; }
  int next() override {
    if (position_ == filled_) {
      if (finished_) return -1;
      ssize_t n;
      do {
        n = ::read(fd_, buffer_, sizeof buffer_);
      } while (n < 0 && errno == EINTR);
      if (n <= 0) {
        finished_ = true;
        failed_ = n < 0;
        return -1;
      }
      filled_ = static_cast<std::size_t>(n);
      position_ = 0;
    }
    return static_cast<unsigned char>(buffer_[position_++]);
  }

 private:
  int fd_;
  char buffer_[4096] = {};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool is_plain_file(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::unique_ptr<ByteSource> open_file_bytes(const std::filesystem::path& path, std::string* error) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (error) *error = std::strerror(errno);
    return nullptr;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (error) *error = "not a regular file";
    return nullptr;
  }
  return std::make_unique<FileByteSource>(fd);
}

DiskDataDirectory::DiskDataDirectory(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path DiskDataDirectory::find(std::string_view name) {
  if (!is_single_name(name)) return {};
  std::filesystem::path exact = folder_ / std::string(name);
  if (is_plain_file(exact)) return exact;

  // Several entries may differ only in case; take the first in name order so
  // that the choice does not depend on the order the folder lists them in.
  std::vector<std::string> candidates;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (same_name_ignoring_case(entry, name)) candidates.push_back(entry);
  }
  std::sort(candidates.begin(), candidates.end());
  for (const std::string& entry : candidates) {
    std::filesystem::path path = folder_ / entry;
    if (is_plain_file(path)) return path;
  }
  return {};
}

bool DiskDataDirectory::exists(std::string_view name) { return !find(name).empty(); }

std::unique_ptr<ByteSource> DiskDataDirectory::open(std::string_view name, std::string* error) {
  std::filesystem::path path = find(name);
  if (path.empty()) {
    if (error) {
      *error = is_single_name(name) ? "no such file" : "not a file name inside the data folder";
    }
    return nullptr;
  }
  return open_file_bytes(path, error);
}

}  // namespace kadrune
