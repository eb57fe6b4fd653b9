// The folder that holds a game's data files.
//
// Names are matched without regard to case (Item.DAT, item.dat and ITEM.DAT
// are one file), and a name is always a single file inside the folder: a name
// holding a path separator names nothing. Every failing disk access is a
// failed operation (a file that is not there), never an abort.
//
// The folder's listing is read once and kept: a name looked for without
// regard to case costs no scan of the folder. It is read again only when a
// look-up misses and the folder has changed since.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
  // The names of the folder's entries, in any order: the one scan of the
  // folder.
  virtual std::vector<std::string> list_folder();

 private:
  // The path of the folder's entry for name, matched exactly first and then
  // without regard to case; empty when there is none.
  std::filesystem::path find(std::string_view name);
  std::filesystem::path find_listed(std::string_view name) const;
  void read_listing();
  bool listing_is_current() const;

  // What tells that a folder has changed: its identity and its times.
  struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    bool operator==(const FolderStamp& other) const;
  };
  static std::optional<FolderStamp> stamp_of(const std::filesystem::path& folder);

  std::filesystem::path folder_;
  // The entries by their names in capitals, each with every entry of that
  // name in name order.
  std::map<std::string, std::vector<std::string>> listing_;
  bool listed_ = false;
  FolderStamp listed_stamp_;
  // The folder changed within the clock tick in which it was listed, so a
  // later change may carry the same times: the listing is not to be trusted.
  bool listing_racy_ = true;
};

// Whether two file names are the same without regard to the case of the
// ASCII letters, as the data folder matches them.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kadrune
