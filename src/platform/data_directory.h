// The folder that holds a game's data files.
//
// Names are matched without regard to case (Item.DAT, item.dat and ITEM.DAT
// are one file), and a name is always a single file inside the folder: a name
// holding a path separator names nothing. Every failing disk access is a
// failed operation (a file that is not there), never an abort.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/outcome.h"

namespace kadrune {

// What one stat tells of a file: which file it is, its size and when it was
// last changed. A file with the same stamp holds the same bytes as before.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

class DataDirectory {
 public:
  virtual ~DataDirectory() = default;
  // The stamp of the regular file of that name; none when there is none
  // (a stamp means the file exists), or when this folder cannot tell.
  virtual std::optional<FileStamp> stamp(std::string_view) { return std::nullopt; }
  // Existence test only: true when a regular file of that name is there.
  virtual bool exists(std::string_view name) = 0;
  // Opens the file for reading; a failure when it cannot be opened.
  virtual Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) = 0;
  // Where the files are looked for, for messages.
  virtual std::string describe() const = 0;
};

class DiskDataDirectory : public DataDirectory {
 public:
  explicit DiskDataDirectory(std::filesystem::path folder);
  bool exists(std::string_view name) override;
  std::optional<FileStamp> stamp(std::string_view name) override;
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::string describe() const override { return folder_.string(); }
  const std::filesystem::path& folder() const { return folder_; }

 protected:
  // The system calls that read the disk, one place for tests to make them
  // fail as a damaged or locked disk would: -1 with errno set on failure.
  virtual int open_file(const char* path);
  virtual ssize_t read_bytes(int fd, char* buffer, std::size_t length);

 private:
  // The path of the folder's entry for name, matched exactly first and then
  // without regard to case; empty when there is none.
  std::filesystem::path find(std::string_view name);

  std::filesystem::path folder_;
};

// Whether two file names are the same without regard to the case of the
// ASCII letters, as the data folder matches them.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kadrune
