// The engine's disk seams made to fail as a real disk fails: an open that is
// refused, a read that stops with an error, a full disk, a file in a shared
// folder that cannot be replaced. Each fails for any user, root included.
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/data_directory.h"
#include "platform/save_files.h"

namespace kadrune::testing {

// A data folder on disk whose opens or reads of one file fail.
class FailingDataDirectory : public DiskDataDirectory {
 public:
  struct Faults {
    std::string failing_open = {};  // every open of this file fails
    std::string failing_read = {};  // reads of it fail after the first block
    std::size_t block = 4096;       // the most that one read of that file gives
    int error = EIO;
  };
  FailingDataDirectory(const std::filesystem::path& folder, Faults faults)
      : DiskDataDirectory(folder), faults_(std::move(faults)) {}

 protected:
  int open_file(const char* path) override;
  ssize_t read_bytes(int fd, char* buffer, std::size_t length) override;

 private:
  Faults faults_;
  int failing_fd_ = -1;
  bool first_read_done_ = false;
};

// Saved-game files on disk whose Nth call of one step fails (with then_every
// every one after it too), or, given no error, where the program dies: the
// call throws Killed and nothing more is done on the disk, as when the
// program is killed at that moment. The steps: OPEN and READ of a file read,
// CREATE, WRITE and SYNC of a file written (SYNC also of the folder), RENAME,
// REMOVE, LOCK (opening the lock file and each try to take it); ANY counts
// the calls of every step.
class FailingSaveFiles : public DiskSaveFiles {
 public:
  enum Step { OPEN, READ, CREATE, WRITE, SYNC, RENAME, REMOVE, LOCK, ANY };
  struct Killed {};
  FailingSaveFiles(const std::filesystem::path& folder, Step step, int nth, int error,
                   bool then_every = false)
      : DiskSaveFiles(folder, false, std::chrono::milliseconds(30)),
        step_(step),
        nth_(nth),
        error_(error),
        then_every_(then_every) {}
  // The calls of the step made so far.
  int calls() const { return calls_; }

 protected:
  int open_file(int folder, const char* name) override;
  ssize_t read_bytes(int fd, char* buffer, std::size_t length) override;
  int create_file(int folder, const char* name) override;
  ssize_t write_bytes(int fd, const char* bytes, std::size_t length) override;
  int sync(int fd) override;
  int rename_file(int folder, const char* from, const char* to) override;
  int remove_file(int folder, const char* name) override;
  int open_lock(int folder, const char* name) override;
  int try_lock(int fd) override;

 private:
  bool fails(Step step);
  Step step_;
  int nth_;
  int error_;
  bool then_every_;
  int calls_ = 0;
};

}  // namespace kadrune::testing
