// Where saved games are kept: files named by the player, relative to the
// current folder (a name may hold a folder of its own).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kadrune {

class SaveFiles {
 public:
  virtual ~SaveFiles() = default;
  // The whole file; none when it is not there or cannot be read, with the
  // reason in *error.
  virtual std::optional<std::string> read(const std::string& name, std::string* error) = 0;
  virtual bool exists(const std::string& name) = 0;
  // Writes every file of a set or none of them: each is written beside its
  // final name and renamed into place only when all are written. On failure
  // the files that were there stay as they were; the reason is in *error.
  virtual bool write_all(const std::vector<std::pair<std::string, std::string>>& files,
                         std::string* error) = 0;
};

class DiskSaveFiles : public SaveFiles {
 public:
  explicit DiskSaveFiles(std::filesystem::path folder = ".") : folder_(std::move(folder)) {}
  std::optional<std::string> read(const std::string& name, std::string* error) override;
  bool exists(const std::string& name) override;
  bool write_all(const std::vector<std::pair<std::string, std::string>>& files,
                 std::string* error) override;

 private:
  std::filesystem::path path_of(const std::string& name) const;
  std::filesystem::path folder_;
};

}  // namespace kadrune
