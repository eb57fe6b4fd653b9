#include "platform/save_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/data_directory.h"

namespace kadrune {

namespace {

std::string reason(int error_number) { return std::strerror(error_number); }

// A write beyond the process's file-size limit must fail like any other
// write (EFBIG), not end the game with SIGXFSZ.
void let_oversized_writes_fail() {
  static const bool once = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

// The name under which a file of the set waits while the set is written
// (stage "saving") or while it is being replaced (stage "old").
std::filesystem::path beside(const std::filesystem::path& target, const char* stage) {
  std::filesystem::path path = target;
  path.replace_filename("." + target.filename().string() + "." + stage + "-" +
                        std::to_string(::getpid()));
  return path;
}

bool anything_at(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

Status SaveFiles::check_name(const std::string&) const { return Done{}; }

Status DiskSaveFiles::check_name(const std::string& name) const {
  if (!confined_) return Done{};
  if (name == "." || name == ".." ||
      name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) {
    return Failure{name + " is not a plain file name (one without / or \\) in the save folder"};
  }
  return Done{};
}

std::filesystem::path DiskSaveFiles::path_of(const std::string& name) const {
  std::filesystem::path path(name);
  return path.is_absolute() ? path : folder_ / path;
}

int DiskSaveFiles::open_file(const char* path) {
  // Opened without waiting: a FIFO or device under a save's name must not
  // hang the game.
  return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

ssize_t DiskSaveFiles::read_bytes(int fd, char* buffer, std::size_t length) {
  return ::read(fd, buffer, length);
}

int DiskSaveFiles::create_file(const char* path) {
  return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

ssize_t DiskSaveFiles::write_bytes(int fd, const char* bytes, std::size_t length) {
  return ::write(fd, bytes, length);
}

int DiskSaveFiles::rename_file(const char* from, const char* to) { return ::rename(from, to); }

bool DiskSaveFiles::exists(const std::string& name) {
  return check_name(name) && anything_at(path_of(name));
}

std::optional<std::string> DiskSaveFiles::case_twin(const std::string& name) {
  if (!check_name(name)) return std::nullopt;
  std::filesystem::path path = path_of(name);
  std::string file_name = path.filename().string();
  std::filesystem::path folder = path.parent_path();
  DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> twin;
  while (const dirent* entry = ::readdir(listing)) {
    std::string entry_name = entry->d_name;
    if (entry_name != file_name && same_name_ignoring_case(entry_name, file_name)) {
      twin = std::filesystem::path(name).replace_filename(entry_name).string();
      break;
    }
  }
  ::closedir(listing);
  return twin;
}

Outcome<std::string> DiskSaveFiles::read(const std::string& name) {
  if (Status named = check_name(name); !named) return named.failure();
  int fd;
  do {
    fd = open_file(path_of(name).c_str());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{reason(errno)};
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
      Failure failure{reason(errno)};
      ::close(fd);
      return failure;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
    // No saved file is anywhere near this size; a larger one is not ours.
    if (bytes.size() > (1u << 20)) {
      ::close(fd);
      return Failure{"far too large for a saved game"};
    }
  }
  ::close(fd);
  return bytes;
}

Status DiskSaveFiles::write_whole(const std::filesystem::path& path, const std::string& bytes) {
  int fd;
  do {
    fd = create_file(path.c_str());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{reason(errno)};
  auto fail = [fd](std::string why) {
    ::close(fd);
    return Failure{std::move(why)};
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write_bytes(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? reason(errno) : "nothing could be written");
    done += static_cast<std::size_t>(n);
  }
  // The data must be on the disk before the new file replaces the old one.
  if (::fsync(fd) != 0 && errno != EINVAL) return fail(reason(errno));
  if (::close(fd) != 0) return Failure{reason(errno)};
  return Done{};
}

Status DiskSaveFiles::write_all(const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& file : files) {
    if (Status named = check_name(file.first); !named) return named;
  }
  let_oversized_writes_fail();
  struct Member {
    std::filesystem::path target, fresh, old;
    bool written = false, moved_aside = false, placed = false;
  };
  std::vector<Member> members;
  for (const auto& file : files) {
    std::filesystem::path target = path_of(file.first);
    members.push_back({target, beside(target, "saving"), beside(target, "old")});
  }
  // Undoes whatever was done, newest first; the failure tells whether every
  // old file is back under its name.
  auto undo = [&](std::string why) {
    Failure failure{std::move(why)};
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
      if (m->placed) ::unlink(m->target.c_str());
      if (m->moved_aside && rename_file(m->old.c_str(), m->target.c_str()) != 0) {
        failure.changed_nothing = false;
      }
      if (m->written && !m->placed) ::unlink(m->fresh.c_str());
    }
    return failure;
  };

  for (std::size_t i = 0; i < files.size(); ++i) {
    Member& m = members[i];
    ::unlink(m.fresh.c_str());  // a leftover of an earlier, interrupted save
    if (Status written = write_whole(m.fresh, files[i].second); !written) {
      ::unlink(m.fresh.c_str());
      return undo("cannot write " + files[i].first + " (" + written.reason() + ")");
    }
    m.written = true;
  }
  // Every old file is moved aside before the first new one goes in, so that
  // a file that cannot be replaced is found while nothing has changed yet.
  for (std::size_t i = 0; i < files.size(); ++i) {
    Member& m = members[i];
    if (!anything_at(m.target)) continue;
    ::unlink(m.old.c_str());
    if (rename_file(m.target.c_str(), m.old.c_str()) != 0) {
      return undo("cannot replace " + files[i].first + " (" + reason(errno) + ")");
    }
    m.moved_aside = true;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    Member& m = members[i];
    if (rename_file(m.fresh.c_str(), m.target.c_str()) != 0) {
      return undo("cannot put " + files[i].first + " in place (" + reason(errno) + ")");
    }
    m.placed = true;
  }
  for (const Member& m : members) {
    if (m.moved_aside) ::unlink(m.old.c_str());
  }
  return Done{};
}

}  // namespace kadrune
