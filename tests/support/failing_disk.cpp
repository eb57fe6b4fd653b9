/*
 * Both classes decide whether a disk call fails before passing it to the real disk class they
 * derive from, so a call that fails never reaches the disk. The data folder picks its victim by
 * file name and remembers the descriptor from open to read. The save files send each operation
 * through one shared counter, and report failure as the system calls do, with -1 and errno.
 */
#include "support/failing_disk.h"

#include <algorithm>

namespace kadrune::testing {

int FailingDataDirectory::open_file(const char* path) {
  // Only the last part of the path is compared, so the folder in front of it makes no difference.
  std::string name = std::filesystem::path(path).filename().string();
  if (name == faults_.failing_open) {
    errno = faults_.error;
    return -1;
  }
  int fd = DiskDataDirectory::open_file(path);
  if (name == faults_.failing_read) {
    failing_fd_ = fd;
    // Each new open of the file allows one good read again.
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
  if (step != step_ && step_ != ANY) return false;
  int call = ++calls_;
  // With nth_ 2, call 1 passes, call 2 fails and call 3 passes; with then_every_ call 3 fails too.
  if (call != nth_ && !(then_every_ && call > nth_)) return false;
  if (error_ == 0) throw Killed{};
  errno = error_;
  return true;
}

int FailingSaveFiles::open_file(int folder, const char* name) {
  return fails(OPEN) ? -1 : DiskSaveFiles::open_file(folder, name);
}

ssize_t FailingSaveFiles::read_bytes(int fd, char* buffer, std::size_t length) {
  return fails(READ) ? -1 : DiskSaveFiles::read_bytes(fd, buffer, length);
}

int FailingSaveFiles::create_file(int folder, const char* name) {
  return fails(CREATE) ? -1 : DiskSaveFiles::create_file(folder, name);
}

ssize_t FailingSaveFiles::write_bytes(int fd, const char* bytes, std::size_t length) {
  return fails(WRITE) ? -1 : DiskSaveFiles::write_bytes(fd, bytes, length);
}

int FailingSaveFiles::sync(int fd) { return fails(SYNC) ? -1 : DiskSaveFiles::sync(fd); }

int FailingSaveFiles::rename_file(int folder, const char* from, const char* to) {
  return fails(RENAME) ? -1 : DiskSaveFiles::rename_file(folder, from, to);
}

int FailingSaveFiles::remove_file(int folder, const char* name) {
  return fails(REMOVE) ? -1 : DiskSaveFiles::remove_file(folder, name);
}

int FailingSaveFiles::open_lock(int folder, const char* name) {
  return fails(LOCK) ? -1 : DiskSaveFiles::open_lock(folder, name);
}

// Shares its count with open_lock: one open and then one try make two LOCK calls.
int FailingSaveFiles::try_lock(int fd) { return fails(LOCK) ? -1 : DiskSaveFiles::try_lock(fd); }

}  // namespace kadrune::testing
