// The folder that holds a game's data files.
//
// Names are matched without regard to case (Item.DAT, item.dat and ITEM.DAT
// are one file), and a name is always a single file inside the folder: a name
// holding a path separator names nothing. Every failing disk access is a
// failed operation (a file that is not there), never an abort.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

namespace kadrune {

class DataDirectory {
 public:
  virtual ~DataDirectory() = default;
  // Existence test only: true when a regular file of that name is there.
  virtual bool exists(std::string_view name) = 0;
  // Opens the file for reading; null when it cannot be opened, with the
  // reason in *error when error is given.
  virtual std::unique_ptr<ByteSource> open(std::string_view name, std::string* error = nullptr) = 0;
  // Where the files are looked for, for messages.
  virtual std::string describe() const = 0;
};

class DiskDataDirectory : public DataDirectory {
 public:
  explicit DiskDataDirectory(std::filesystem::path folder);
  bool exists(std::string_view name) override;
  std::unique_ptr<ByteSource> open(std::string_view name, std::string* error = nullptr) override;
  std::string describe() const override { return folder_.string(); }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  // The path of the folder's entry for name, matched exactly first and then
  // without regard to case; empty when there is none.
  std::filesystem::path find(std::string_view name);

  std::filesystem::path folder_;
};

// Whether two file names are the same without regard to the case of the
// ASCII letters, as the data folder matches them.
bool same_name_ignoring_case(std::string_view a, std::string_view b);

// Opens a file by path for reading; null (and *error) when that fails.
std::unique_ptr<ByteSource> open_file_bytes(const std::filesystem::path& path,
                                            std::string* error = nullptr);

}  // namespace kadrune
