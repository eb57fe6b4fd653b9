#include "support/failing_disk.h"

#include <algorithm>

namespace kadrune::testing {

int FailingDataDirectory::open_file(const char* path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name == faults_.failing_open) {
    errno = faults_.error;
    return -1;
  }
  int fd = DiskDataDirectory::open_file(path);
  if (name == faults_.failing_read) {
    failing_fd_ = fd;
    first_read_done_ = false;
  }
  return fd;
}

ssize_t FailingDataDirectory::read_bytes(int fd, char* buffer, std::size_t length) {
  if (fd == failing_fd_ && first_read_done_) {
    errno = faults_.error;
    return -1;
  }
  if (fd != failing_fd_) return DiskDataDirectory::read_bytes(fd, buffer, length);
  first_read_done_ = true;
  return DiskDataDirectory::read_bytes(fd, buffer, std::min(length, faults_.block));
}

bool FailingSaveFiles::fails(Step step) {
  if (step != step_) return false;
  int call = ++calls_;
  if (call != nth_ && !(then_every_ && call > nth_)) return false;
  errno = error_;
  return true;
}

int FailingSaveFiles::open_file(const char* path) {
  return fails(OPEN) ? -1 : DiskSaveFiles::open_file(path);
}

ssize_t FailingSaveFiles::read_bytes(int fd, char* buffer, std::size_t length) {
  return fails(READ) ? -1 : DiskSaveFiles::read_bytes(fd, buffer, length);
}

int FailingSaveFiles::create_file(const char* path) {
  return fails(CREATE) ? -1 : DiskSaveFiles::create_file(path);
}

ssize_t FailingSaveFiles::write_bytes(int fd, const char* bytes, std::size_t length) {
  return fails(WRITE) ? -1 : DiskSaveFiles::write_bytes(fd, bytes, length);
}

int FailingSaveFiles::rename_file(const char* from, const char* to) {
  return fails(RENAME) ? -1 : DiskSaveFiles::rename_file(from, to);
}

}  // namespace kadrune::testing
