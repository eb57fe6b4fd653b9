// Where saved games are kept: files named by the player, relative to the
// current folder (a name may hold a folder of its own), or, confined to a
// save folder, each a plain file name inside that folder.
//
// The folder is opened once, when the game starts, and every file of a set
// is reached from it by name: a folder renamed or replaced by a link while
// the game runs takes no save elsewhere. A file of a set is never a link:
// reading one is refused, and writing replaces a file under the name by a
// new one rather than writing through it.
//
// Beside the set NAME (NAME.USR, ...) a save keeps these files, hidden:
//   .NAME.lock         the lock that one game holds while it saves or
//                      restores NAME, removed when it lets go
//   .NAME.USR.new ...  a new member, while it is written
//   .NAME.USR.old ...  an earlier member, moved aside
//   .NAME.commit       the commit record: it names the new members, and
//                      while it stands the save goes on to the new set
//   .NAME.commit.new   the record while it is written
// None outlives a save or a restore; they are found and settled by the
// next save, restore or start-up when a game was killed in the middle.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace kadrune {

// A saved game held by one game alone: while a hold lives, no other game
// saves or restores the set of that name. An empty hold holds nothing.
class SetHold {
 public:
  SetHold() = default;
  // Holds the lock taken on lock_fd, the file lock_name of the folder.
  SetHold(int lock_fd, int folder_fd, std::string lock_name)
      : fd_(lock_fd), folder_(folder_fd), name_(std::move(lock_name)) {}
  SetHold(SetHold&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)),
        folder_(std::exchange(other.folder_, -1)),
        name_(std::move(other.name_)) {}
  SetHold& operator=(SetHold&& other) noexcept;
  SetHold(const SetHold&) = delete;
  SetHold& operator=(const SetHold&) = delete;
  // Removes the lock file, then lets the lock go.
  ~SetHold() { release(); }

 private:
  void release();
  int fd_ = -1;
  int folder_ = -1;  // a descriptor of its own
  std::string name_;
};

class SaveFiles {
 public:
  virtual ~SaveFiles() = default;
  // Whether a saved game may be given this name; a failure says why not.
  virtual Status check_name(const std::string& name) const;
  // Holds the set called name, whose files are name followed by each of the
  // extensions, for this game, after waiting a little for another game that
  // holds it; a save of it that was cut short is first completed or undone.
  // Only files of those names are touched. A failure says why it cannot be
  // held.
  virtual Outcome<SetHold> hold(const std::string& name, const std::vector<std::string>& extensions);
  // The whole file; a failure when it is not there, is not a regular file or
  // cannot be read.
  virtual Outcome<std::string> read(const std::string& name) = 0;
  // Whether anything at all stands under that name.
  virtual bool exists(const std::string& name) = 0;
  // The name of another entry of the same folder whose name differs from
  // this one in case alone (GAME.DAT beside game.dat); none if there is none.
  virtual std::optional<std::string> case_twin(const std::string& name) = 0;
  // Writes every file of the set called name, each name followed by its
  // extension, or none of them: whatever fails, and whenever the program is
  // killed, the set on disk is the earlier one or the new one. A failure
  // whose earlier files could not all be put back says that it did not
  // change nothing. The caller holds the set.
  virtual Status write_all(const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& files) = 0;
  // Removes the file under the name, a file of a set the caller holds, and
  // makes its removal durable; nothing under the name is no failure. Where
  // the files cannot be removed, a failure says so.
  virtual Status remove(const std::string& name);
};

class DiskSaveFiles : public SaveFiles {
 public:
  // Confined, every name must be a plain file name inside the folder: a name
  // holding a path separator ('/' or '\\'), "." and ".." are refused, and
  // no operation reaches outside the folder. The folder is opened here;
  // opened() tells whether it could be.
  explicit DiskSaveFiles(const std::filesystem::path& folder = ".", bool confined = false,
                         std::chrono::milliseconds lock_wait = std::chrono::seconds(2));
  ~DiskSaveFiles() override;
  DiskSaveFiles(const DiskSaveFiles&) = delete;
  DiskSaveFiles& operator=(const DiskSaveFiles&) = delete;

  Status opened() const;
  // Completes or undoes every save of the folder that a killed game left
  // half done, but those another game holds now; a set's files end in the
  // extensions. Called at start-up.
  void settle_all(const std::vector<std::string>& extensions);

  Status check_name(const std::string& name) const override;
  Outcome<SetHold> hold(const std::string& name,
                       const std::vector<std::string>& extensions) override;
  Outcome<std::string> read(const std::string& name) override;
  bool exists(const std::string& name) override;
  std::optional<std::string> case_twin(const std::string& name) override;
  Status write_all(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files) override;
  Status remove(const std::string& name) override;

 protected:
  // The system calls that read and change the disk, one place for tests to
  // make them fail as a damaged, full, locked or shared disk would, or to
  // stop there as a killed program does. Names are relative to the folder
  // descriptor. They return -1 and set errno on failure.
  virtual int open_file(int folder, const char* name);
  virtual ssize_t read_bytes(int fd, char* buffer, std::size_t length);
  virtual int create_file(int folder, const char* name);
  virtual ssize_t write_bytes(int fd, const char* bytes, std::size_t length);
  // Makes a file's bytes, or a folder's names, durable.
  virtual int sync(int fd);
  virtual int rename_file(int folder, const char* from, const char* to);
  virtual int remove_file(int folder, const char* name);
  // Opens (creating it) the lock file, and tries once to take its lock.
  virtual int open_lock(int folder, const char* name);
  virtual int try_lock(int fd);

 private:
  // The folder a file of that name is in, and its name there.
  struct Place {
    int folder = -1;
    std::string file;
    int owned = -1;  // a folder opened for this name alone, closed with it
    Place(int folder_fd, std::string file_name, int owned_fd)
        : folder(folder_fd), file(std::move(file_name)), owned(owned_fd) {}
    Place(Place&& other) noexcept
        : folder(other.folder), file(std::move(other.file)), owned(std::exchange(other.owned, -1)) {}
    Place& operator=(Place&&) = delete;
    ~Place();
  };
  Outcome<Place> place_of(const std::string& name) const;
  Outcome<std::string> read_in(int folder, const std::string& file, std::size_t limit);
  Status write_whole(int folder, const std::string& file, const std::string& bytes);
  // Takes the lock of the set base in the folder, waiting up to wait for
  // it, and settles a save of it that was cut short; shown names the set.
  Outcome<SetHold> lock_and_settle(int folder, const std::string& base, const std::string& shown,
                                   const std::vector<std::string>& extensions,
                                   std::chrono::milliseconds wait);
  Status settle(int folder, const std::string& base, const std::vector<std::string>& extensions);
  Status roll_forward(int folder, const std::string& base, const std::vector<std::string>& members,
                      const std::vector<std::string>& extensions);
  Status roll_back(int folder, const std::string& base, const std::vector<std::string>& extensions);
  // Earlier versions of the engine wrote a set beside itself as
  // .NAME.USR.saving-PID and moved the earlier one aside as .NAME.USR.old-PID;
  // what a killed game of theirs left is completed here.
  Status settle_earlier_form(int folder, const std::string& base,
                             const std::vector<std::string>& extensions);

  int folder_fd_ = -1;
  int open_error_ = 0;
  bool confined_;
  std::chrono::milliseconds lock_wait_;
};

}  // namespace kadrune
