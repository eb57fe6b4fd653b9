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

// Saved-game files on disk whose Nth open or read (of a file read), or
// create, write or rename (of a set written) fails, and with then_every
// every one after it too.
class FailingSaveFiles : public DiskSaveFiles {
 public:
  enum Step { OPEN, READ, CREATE, WRITE, RENAME };
  FailingSaveFiles(const std::filesystem::path& folder, Step step, int nth, int error,
                   bool then_every = false)
      : DiskSaveFiles(folder), step_(step), nth_(nth), error_(error), then_every_(then_every) {}

 protected:
  int open_file(const char* path) override;
  ssize_t read_bytes(int fd, char* buffer, std::size_t length) override;
  int create_file(const char* path) override;
  ssize_t write_bytes(int fd, const char* bytes, std::size_t length) override;
  int rename_file(const char* from, const char* to) override;

 private:
  bool fails(Step step);
  Step step_;
  int nth_;
  int error_;
  bool then_every_;
  int calls_ = 0;
};

}  // namespace kadrune::testing
