#include "platform/save_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/data_directory.h"
#include "platform/save_folder.h"

namespace kadrune {

SetHold& SetHold::operator=(SetHold&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
  }
  return *this;
}

// The file goes while the lock is held: a game that opened it meanwhile
// finds, once it has the lock, that the file under the name is another or
// none, and starts again.
void SetHold::release() {
  if (fd_ >= 0) {
    ::unlinkat(folder_, name_.c_str(), 0);
    ::close(fd_);
    fd_ = -1;
  }
  if (folder_ >= 0) ::close(folder_);
  folder_ = -1;
}

Status SaveFiles::check_name(const std::string&) const { return Done{}; }

Outcome<SetHold> SaveFiles::hold(const std::string&, const std::vector<std::string>&) {
  return SetHold{};
}

Status SaveFiles::remove(const std::string& name) {
  return Failure{"cannot remove " + name + " here"};
}

DiskSaveFiles::Place::~Place() {
  if (owned >= 0) ::close(owned);
}

DiskSaveFiles::DiskSaveFiles(const std::filesystem::path& folder, bool confined,
                             std::chrono::milliseconds lock_wait)
    : confined_(confined), lock_wait_(lock_wait) {
  folder_fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) open_error_ = errno;
}

DiskSaveFiles::~DiskSaveFiles() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

Status DiskSaveFiles::opened() const {
  if (folder_fd_ >= 0) return Done{};
  return Failure{error_text(open_error_)};
}

Status DiskSaveFiles::check_name(const std::string& name) const {
  if (!confined_) return Done{};
  if (name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return Failure{name + " is not a plain file name (one without / or \\) in the save folder"};
  }
  return Done{};
}

// A name with a folder of its own (never when confined) is looked up in
// that folder, which the player named and which may be a link; the file
// itself never is one.
Outcome<DiskSaveFiles::Place> DiskSaveFiles::place_of(const std::string& name) const {
  if (Status named = check_name(name); !named) return named.failure();
  if (folder_fd_ < 0) return Failure{error_text(open_error_)};
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return Place(folder_fd_, name, -1);
  const std::string folder = slash == 0 ? "/" : name.substr(0, slash);
  int fd;
  do {
    fd = ::openat(folder_fd_, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{error_text(errno)};
  return Place(fd, name.substr(slash + 1), fd);
}

int DiskSaveFiles::open_file(int folder, const char* name) {
  // Opened without waiting: a FIFO or device under a save's name must not
  // hang the game.
  return ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

ssize_t DiskSaveFiles::read_bytes(int fd, char* buffer, std::size_t length) {
  return ::read(fd, buffer, length);
}

int DiskSaveFiles::create_file(int folder, const char* name) {
  return ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

ssize_t DiskSaveFiles::write_bytes(int fd, const char* bytes, std::size_t length) {
  return ::write(fd, bytes, length);
}

int DiskSaveFiles::sync(int fd) {
  // Some file systems cannot make a folder durable by itself; their
  // renames are then as durable as they get.
  int result = ::fsync(fd);
  return result != 0 && errno == EINVAL ? 0 : result;
}

int DiskSaveFiles::rename_file(int folder, const char* from, const char* to) {
  return ::renameat(folder, from, folder, to);
}

int DiskSaveFiles::remove_file(int folder, const char* name) {
  return ::unlinkat(folder, name, 0);
}

int DiskSaveFiles::open_lock(int folder, const char* name) {
  return ::openat(folder, name, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
}

int DiskSaveFiles::try_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB); }

bool DiskSaveFiles::exists(const std::string& name) {
  Outcome<Place> place = place_of(name);
  struct stat info;
  return place && ::fstatat(place->folder, place->file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> DiskSaveFiles::case_twin(const std::string& name) {
  Outcome<Place> place = place_of(name);
  if (!place) return std::nullopt;
  for (const std::string& entry : names_in_folder(place->folder)) {
    if (entry != place->file && same_name_ignoring_case(entry, place->file)) {
      return std::filesystem::path(name).replace_filename(entry).string();
    }
  }
  return std::nullopt;
}

Outcome<SetHold> DiskSaveFiles::hold(const std::string& name,
                                     const std::vector<std::string>& extensions) {
  Outcome<Place> place = place_of(name);
  // A folder that is not there holds no set, and one that cannot be
  // written takes none, so none can be saved there at the same time: the
  // save or restore itself tells what is wrong.
  if (!place) return SetHold{};
  return lock_and_settle(place->folder, place->file, name, extensions, lock_wait_);
}

Outcome<SetHold> DiskSaveFiles::lock_and_settle(int folder, const std::string& base,
                                                const std::string& shown,
                                                const std::vector<std::string>& extensions,
                                                std::chrono::milliseconds wait) {
  const std::string lock_name = "." + base + ".lock";
  const auto deadline = std::chrono::steady_clock::now() + wait;
  // The lock file is opened and its lock taken; the lock is ours when the
  // file is still the one under the name.
  auto locked = [&]() -> Outcome<SetHold> {
    for (;;) {
      int fd;
      do {
        fd = open_lock(folder, lock_name.c_str());
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT) {
          return SetHold{};
        }
        return Failure{"cannot lock " + shown + " (" + error_text(errno) + ")"};
      }
      auto refuse = [fd](std::string why) {
        ::close(fd);
        return Failure{std::move(why)};
      };
      struct stat info, named;
      if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return refuse("cannot lock " + shown + " (" + lock_name + " is not a regular file)");
      }
      while (try_lock(fd) != 0) {
        if (errno == ENOLCK) {  // a file system without locks
          ::close(fd);
          return SetHold{};
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
          return refuse("cannot lock " + shown + " (" + error_text(errno) + ")");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
          return refuse("another game is saving " + shown + " now");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (::fstatat(folder, lock_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
        return SetHold(fd, ::fcntl(folder, F_DUPFD_CLOEXEC, 0), lock_name);
      }
      ::close(fd);  // the game that held it removed the file as it let go
    }
  };
  Outcome<SetHold> held = locked();
  if (!held) return held;
  if (Status settled = settle(folder, base, extensions); !settled) {
    return Failure{"cannot finish an interrupted save of " + shown + " (" + settled.reason() + ")"};
  }
  return std::move(*held);
}

Outcome<std::string> DiskSaveFiles::read_in(int folder, const std::string& file,
                                            std::size_t limit) {
  int fd;
  do {
    fd = open_file(folder, file.c_str());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    struct stat info;
    if (::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
      return Failure{"a link, which is not followed"};
    }
    return Failure{error_text(error)};
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {  // only a regular file is read
    ::close(fd);
    return Failure{"not a regular file"};
  }
  std::string bytes;
  char buffer[8192];
  for (;;) {
    ssize_t n = read_bytes(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Failure failure{error_text(errno)};
      ::close(fd);
      return failure;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > limit) {
      ::close(fd);
      return Failure{"far too large for a saved game"};
    }
  }
  ::close(fd);
  return bytes;
}

Status DiskSaveFiles::remove(const std::string& name) {
  Outcome<Place> place = place_of(name);
  if (!place) return Failure{"cannot remove " + name + " (" + place.reason() + ")"};
  if (remove_file(place->folder, place->file.c_str()) != 0 && errno != ENOENT) {
    return Failure{"cannot remove " + name + " (" + error_text(errno) + ")"};
  }
  if (sync(place->folder) != 0) {
    return Failure{"cannot remove " + name + " for good (" + error_text(errno) + ")"};
  }
  return Done{};
}

Outcome<std::string> DiskSaveFiles::read(const std::string& name) {
  Outcome<Place> place = place_of(name);
  if (!place) return place.failure();
  // No saved file is anywhere near this size; a larger one is not ours.
  return read_in(place->folder, place->file, std::size_t{1} << 20);
}

}  // namespace kadrune
