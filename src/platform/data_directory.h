// The folder that holds a game's data files.
//
// Names are matched without regard to case (Item.DAT, item.dat and ITEM.DAT
// are one file), and a name is always a single file inside the folder: a name
// holding a path separator names nothing. Every failing disk access is a
// failed operation (a file that is not there), never an abort. Only regular
// files are opened, and a file is read no further than the size its open
// told: bytes written to it later are not read.
//
// The folder's listing is read once and kept: a name looked for without
// regard to case costs no scan of the folder. It is read again only when a
// look-up misses and the folder has changed since.
#pragma once

#include <sys/stat.h>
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

class DataDirectory {
 public:
  virtual ~DataDirectory() = default;
  // Existence test only: true when a regular file of that name is there.
  virtual bool exists(std::string_view name) = 0;
  // Opens the file for reading; a failure when it cannot be opened. A file
  // on disk tells its stamp through the source it gives.
  virtual Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) = 0;
  // The stamp of the regular file of exactly that name, from one look at it
  // and without opening it; none when there is no such file or the folder
  // cannot tell. It tells whether a file read before is unchanged.
  virtual std::optional<FileStamp> stamp_of(std::string_view) { return std::nullopt; }
  // Where the files are looked for, for messages.
  virtual std::string describe() const = 0;
  // What stands under that name when it is there but no regular file, in
  // words ("a folder", "a named pipe (FIFO)", "a link to /dev/zero, a
  // device"), so that a message need not call it missing; none when a
  // regular file of that name is there, or nothing at all.
  virtual std::optional<std::string> kind_of_entry(std::string_view) { return std::nullopt; }
};

class DiskDataDirectory : public DataDirectory {
 public:
  explicit DiskDataDirectory(std::filesystem::path folder);
  bool exists(std::string_view name) override;
  // A name spelt as the folder spells it is opened at once, with no look at
  // the listing: one open and one fstat, which also gives the stamp.
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  // One stat of the name as written.
  std::optional<FileStamp> stamp_of(std::string_view name) override;
  std::string describe() const override { return folder_.string(); }
  std::optional<std::string> kind_of_entry(std::string_view name) override;
  const std::filesystem::path& folder() const { return folder_; }

 protected:
  // The system calls that read the disk, one place for tests to make them
  // fail as a damaged or locked disk would: -1 with errno set on failure.
  virtual int open_file(const char* path);
  virtual int stat_file(const char* path, struct stat* info);
  virtual ssize_t read_bytes(int fd, char* buffer, std::size_t length);
  // The names of the folder's entries, in any order: the one scan of the
  // folder.
  virtual std::vector<std::string> list_folder();

 private:
  // The path of the folder's entry for name, matched exactly first and then
  // without regard to case; empty when there is none.
  std::filesystem::path find(std::string_view name);
  // Opens the regular file at path; a failure with the disk's reason, or
  // when the entry is no regular file.
  Outcome<std::unique_ptr<ByteSource>> open_regular(const std::filesystem::path& path);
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
// The name with its ASCII letters in capitals: the same for every name that
// same_name_ignoring_case finds the same.
std::string name_in_capitals(std::string_view name);

// The entry a file looked for under `name` is found in, of entries held in
// name order: the one of exactly that name, else the first whose name is the
// same but for the case of its ASCII letters. An entry that holds_file
// refuses is passed over. Null when none is found.
template <typename Entries, typename NameOf, typename HoldsFile>
auto find_entry_named(const Entries& entries, std::string_view name, NameOf name_of,
                      HoldsFile holds_file) -> decltype(&*std::begin(entries)) {
  for (const auto& entry : entries) {
    if (std::string_view(name_of(entry)) == name && holds_file(entry)) return &entry;
  }
  for (const auto& entry : entries) {
    if (same_name_ignoring_case(name_of(entry), name) && holds_file(entry)) return &entry;
  }
  return nullptr;
}

}  // namespace kadrune
