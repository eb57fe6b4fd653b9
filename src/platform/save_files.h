// Where saved games are kept: files named by the player, relative to the
// current folder (a name may hold a folder of its own), or, confined to a
// save folder, each a plain file name inside that folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace kadrune {

class SaveFiles {
 public:
  virtual ~SaveFiles() = default;
  // Whether a saved game may be given this name; a failure says why not.
  virtual Status check_name(const std::string& name) const;
  // The whole file; a failure when it is not there, is not a regular file or
  // cannot be read.
  virtual Outcome<std::string> read(const std::string& name) = 0;
  // Whether anything at all stands under that name.
  virtual bool exists(const std::string& name) = 0;
  // The name of another entry of the same folder whose name differs from
  // this one in case alone (GAME.DAT beside game.dat); none if there is none.
  virtual std::optional<std::string> case_twin(const std::string& name) = 0;
  // Writes every file of a set or none of them: each is written beside its
  // final name; only when all are written are the old files moved aside and
  // the new ones put in their place. If any step fails the old files are put
  // back; a failure whose old files could not all be put back says that it
  // did not change nothing.
  virtual Status write_all(const std::vector<std::pair<std::string, std::string>>& files) = 0;
};

class DiskSaveFiles : public SaveFiles {
 public:
  // Confined, every name must be a plain file name inside the folder: a name
  // holding a path separator ('/' or '\\'), "." and ".." are refused, and
  // no operation reaches outside the folder.
  explicit DiskSaveFiles(std::filesystem::path folder = ".", bool confined = false)
      : folder_(std::move(folder)), confined_(confined) {}
  Status check_name(const std::string& name) const override;
  Outcome<std::string> read(const std::string& name) override;
  bool exists(const std::string& name) override;
  std::optional<std::string> case_twin(const std::string& name) override;
  Status write_all(const std::vector<std::pair<std::string, std::string>>& files) override;

 protected:
  // The system calls that read and change the disk, one place for tests to
  // make them fail as a damaged, full, locked or shared disk would. They
  // return -1 and set errno on failure.
  virtual int open_file(const char* path);
  virtual ssize_t read_bytes(int fd, char* buffer, std::size_t length);
  virtual int create_file(const char* path);
  virtual ssize_t write_bytes(int fd, const char* bytes, std::size_t length);
  virtual int rename_file(const char* from, const char* to);

 private:
  std::filesystem::path path_of(const std::string& name) const;
  Status write_whole(const std::filesystem::path& path, const std::string& bytes);
  std::filesystem::path folder_;
  bool confined_;
};

}  // namespace kadrune
