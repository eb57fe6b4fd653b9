// Writing a set of saved-game files all or nothing. Five files cannot be
// replaced in one step, so a save goes through states that the next game to
// hold the set can always finish or undo:
//   1. every new member is written beside its name (.NAME.USR.new) and made
//      durable;
//   2. every earlier member is moved aside (.NAME.USR.old), which also finds
//      a file that cannot be replaced while nothing is lost yet;
//   3. the commit record .NAME.commit, naming the new members, is written
//      beside itself, made durable and put in place: from here on the save
//      goes forward;
//   4. the new members are put in place;
//   5. the earlier members are removed, and then the record.
// A set found with its record is rolled forward (steps 4 and 5); one found
// without it is rolled back: earlier members put back, new ones removed.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "platform/save_files.h"
#include "platform/save_folder.h"

namespace kadrune {

namespace {

constexpr std::string_view RECORD_START = "kadrune save commit\n";
constexpr std::string_view RECORD_END = "end\n";

// A write beyond the process's file-size limit must fail like any other
// write (EFBIG), not end the game with SIGXFSZ.
void let_oversized_writes_fail() {
  static const bool once = [] {
    ::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

bool anything_at(int folder, const std::string& file) {
  struct stat info;
  return ::fstatat(folder, file.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// The members a whole commit record names; none when it is not whole.
std::optional<std::vector<std::string>> record_members(const std::string& text) {
  if (!text.starts_with(RECORD_START) || !text.ends_with(RECORD_END)) return std::nullopt;
  std::vector<std::string> members;
  std::size_t at = RECORD_START.size();
  const std::size_t end = text.size() - RECORD_END.size();
  while (at < end) {
    std::size_t line_end = text.find('\n', at);
    if (line_end == std::string::npos || line_end == at) return std::nullopt;
    members.push_back(text.substr(at, line_end - at));
    at = line_end + 1;
  }
  return members;
}

}  // namespace

Status DiskSaveFiles::write_whole(int folder, const std::string& file, const std::string& bytes) {
  int fd;
  do {
    fd = create_file(folder, file.c_str());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{error_text(errno)};
  auto fail = [&](std::string why) {
    ::close(fd);
    remove_file(folder, file.c_str());
    return Failure{std::move(why)};
  };
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write_bytes(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? error_text(errno) : "nothing could be written");
    done += static_cast<std::size_t>(n);
  }
  // The bytes must be on the disk before anything names the file.
  if (sync(fd) != 0) return fail(error_text(errno));
  if (::close(fd) != 0) {
    const int error = errno;
    remove_file(folder, file.c_str());
    return Failure{error_text(error)};
  }
  return Done{};
}

Status DiskSaveFiles::write_all(const std::string& name,
                                const std::vector<std::pair<std::string, std::string>>& files) {
  if (Status named = check_name(name); !named) return named;
  let_oversized_writes_fail();
  Outcome<Place> place = place_of(name);
  if (!place) {
    return Failure{"cannot write " + (files.empty() ? name : files.front().first) + " (" +
                   place.reason() + ")"};
  }
  const int folder = place->folder;
  struct Member {
    const std::string& shown;
    std::string file, fresh, old;
    bool written = false, aside = false, placed = false;
  };
  std::vector<Member> members;
  std::string record_text(RECORD_START);
  for (const auto& [path, bytes] : files) {
    if (!path.starts_with(name) || path.find_first_of("/\n", name.size()) != std::string::npos) {
      return Failure{path + " is not a file of the saved game " + name};
    }
    std::string file = place->file + path.substr(name.size());
    members.push_back({path, file, "." + file + ".new", "." + file + ".old"});
    record_text += file + "\n";
  }
  record_text += RECORD_END;
  const std::string record = "." + place->file + ".commit", record_new = record + ".new";

  // Before the record stands: puts every earlier member back and removes
  // the new ones; the failure tells whether every earlier file is back.
  auto undo = [&](std::string why) {
    Failure failure{std::move(why)};
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
      if (m->aside && rename_file(folder, m->old.c_str(), m->file.c_str()) != 0) {
        failure.changed_nothing = false;
      }
      if (m->written) remove_file(folder, m->fresh.c_str());
    }
    return failure;
  };
  // After the record stands: the new members are moved back beside their
  // names and the record removed, which makes the save undone again. Where
  // that fails the record stays, and the next game to hold the set
  // completes the new one.
  auto withdraw = [&](std::string why) {
    for (auto m = members.rbegin(); m != members.rend(); ++m) {
      if (m->placed && rename_file(folder, m->file.c_str(), m->fresh.c_str()) != 0) {
        return Failure{std::move(why), false};
      }
      m->placed = false;
    }
    if (remove_file(folder, record.c_str()) != 0) return Failure{std::move(why), false};
    sync(folder);
    return undo(std::move(why));
  };

  for (Member& m : members) {
    remove_file(folder, m.fresh.c_str());  // a leftover of a save that went wrong
    if (Status written = write_whole(folder, m.fresh, files[&m - members.data()].second);
        !written) {
      return undo("cannot write " + m.shown + " (" + written.reason() + ")");
    }
    m.written = true;
  }
  for (Member& m : members) {
    if (!anything_at(folder, m.file)) continue;
    if (rename_file(folder, m.file.c_str(), m.old.c_str()) != 0) {
      return undo("cannot replace " + m.shown + " (" + error_text(errno) + ")");
    }
    m.aside = true;
  }
  remove_file(folder, record_new.c_str());
  if (Status written = write_whole(folder, record_new, record_text); !written) {
    return undo("cannot commit the save (" + written.reason() + ")");
  }
  if (rename_file(folder, record_new.c_str(), record.c_str()) != 0) {
    Failure failure = undo("cannot commit the save (" + error_text(errno) + ")");
    remove_file(folder, record_new.c_str());
    return failure;
  }
  if (sync(folder) != 0) return withdraw("cannot commit the save (" + error_text(errno) + ")");
  for (Member& m : members) {
    if (rename_file(folder, m.fresh.c_str(), m.file.c_str()) != 0) {
      return withdraw("cannot put " + m.shown + " in place (" + error_text(errno) + ")");
    }
    m.placed = true;
  }
  // The new set stands whole: what is left is tidying, which the next game
  // to hold the set finishes if it fails here. Every earlier member must be
  // gone before the record goes, or they would be taken back.
  if (sync(folder) != 0) return Done{};
  for (const Member& m : members) {
    if (m.aside && remove_file(folder, m.old.c_str()) != 0) return Done{};
  }
  if (sync(folder) == 0 && remove_file(folder, record.c_str()) == 0) sync(folder);
  return Done{};
}

Status DiskSaveFiles::roll_forward(int folder, const std::string& base,
                                   const std::vector<std::string>& members,
                                   const std::vector<std::string>& extensions) {
  for (const std::string& member : members) {
    const std::string fresh = "." + member + ".new";
    if (anything_at(folder, fresh) && rename_file(folder, fresh.c_str(), member.c_str()) != 0) {
      return Failure{error_text(errno)};
    }
  }
  if (sync(folder) != 0) return Failure{error_text(errno)};
  for (const std::string& extension : extensions) {
    for (const char* suffix : {".old", ".new"}) {
      const std::string file = "." + base + extension + suffix;
      if (anything_at(folder, file) && remove_file(folder, file.c_str()) != 0) {
        return Failure{error_text(errno)};
      }
    }
  }
  if (sync(folder) != 0) return Failure{error_text(errno)};
  const std::string record = "." + base + ".commit";
  if (remove_file(folder, record.c_str()) != 0) return Failure{error_text(errno)};
  return sync(folder) == 0 ? Status(Done{}) : Status(Failure{error_text(errno)});
}

Status DiskSaveFiles::roll_back(int folder, const std::string& base,
                                const std::vector<std::string>& extensions) {
  bool changed = false;
  for (const std::string& extension : extensions) {
    const std::string member = base + extension, old = "." + member + ".old",
                      fresh = "." + member + ".new";
    if (anything_at(folder, old)) {
      if (rename_file(folder, old.c_str(), member.c_str()) != 0) return Failure{error_text(errno)};
      changed = true;
    }
    if (anything_at(folder, fresh)) {
      if (remove_file(folder, fresh.c_str()) != 0) return Failure{error_text(errno)};
      changed = true;
    }
  }
  const std::string record_new = "." + base + ".commit.new";
  if (anything_at(folder, record_new)) {
    if (remove_file(folder, record_new.c_str()) != 0) return Failure{error_text(errno)};
    changed = true;
  }
  if (changed && sync(folder) != 0) return Failure{error_text(errno)};
  return Done{};
}

namespace {

// The files .base.EXT.STAGE-PID of processes that are gone, by process:
// their names and whether each is a new file ("saving") or an earlier one.
struct EarlierFormFile {
  std::string name, member;
  bool fresh;
};
std::map<long, std::vector<EarlierFormFile>> earlier_form_files(
    const std::vector<std::string>& names, const std::string& base,
    const std::vector<std::string>& extensions) {
  const std::string prefix = "." + base + ".";
  std::map<long, std::vector<EarlierFormFile>> by_process;
  for (const std::string& name : names) {
    if (!name.starts_with(prefix)) continue;
    const std::size_t dash = name.rfind('-');
    const std::size_t stage = name.rfind('.', dash);
    if (dash == std::string::npos || stage == std::string::npos || stage < prefix.size()) continue;
    const std::string digits = name.substr(dash + 1), kind = name.substr(stage + 1, dash - stage - 1);
    const std::string extension = name.substr(prefix.size() - 1, stage - prefix.size() + 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos ||
        (kind != "saving" && kind != "old") ||
        std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
      continue;
    }
    const long process = std::stol(digits);
    if (process <= 0 || ::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) continue;
    by_process[process].push_back({name, base + extension, kind == "saving"});
  }
  return by_process;
}

}  // namespace

// Those versions moved earlier files aside only once every new one was
// written and durable: where one was moved aside, the new set is put in
// place; where none was, the new files are removed.
Status DiskSaveFiles::settle_earlier_form(int folder, const std::string& base,
                                          const std::vector<std::string>& extensions) {
  for (const auto& [process, files] :
       earlier_form_files(names_in_folder(folder), base, extensions)) {
    const bool forward = std::any_of(files.begin(), files.end(),
                                     [](const EarlierFormFile& file) { return !file.fresh; });
    for (const EarlierFormFile& file : files) {
      if (file.fresh && forward &&
          rename_file(folder, file.name.c_str(), file.member.c_str()) != 0) {
        return Failure{error_text(errno)};
      }
    }
    if (sync(folder) != 0) return Failure{error_text(errno)};
    for (const EarlierFormFile& file : files) {
      if ((!file.fresh || !forward) && remove_file(folder, file.name.c_str()) != 0) {
        return Failure{error_text(errno)};
      }
    }
  }
  return Done{};
}

Status DiskSaveFiles::settle(int folder, const std::string& base,
                             const std::vector<std::string>& extensions) {
  if (Status earlier = settle_earlier_form(folder, base, extensions); !earlier) return earlier;
  const std::string record = "." + base + ".commit";
  if (anything_at(folder, record)) {
    Outcome<std::string> text = read_in(folder, record, 4096);
    if (!text) return Failure{"cannot read " + record + " (" + text.reason() + ")"};
    // A record is put in place whole and names the files of its own set, so
    // anything else under its name is none of ours and is left alone.
    std::optional<std::vector<std::string>> members = record_members(*text);
    auto of_the_set = [&](const std::string& member) {
      return std::any_of(extensions.begin(), extensions.end(),
                         [&](const std::string& extension) { return member == base + extension; });
    };
    if (members && std::all_of(members->begin(), members->end(), of_the_set)) {
      return roll_forward(folder, base, *members, extensions);
    }
  }
  return roll_back(folder, base, extensions);
}

// Only what this engine leaves is looked at: a commit record, new or
// earlier files of a set's extensions, and a lock file beside a set.
void DiskSaveFiles::settle_all(const std::vector<std::string>& extensions) {
  if (folder_fd_ < 0) return;
  const std::vector<std::string> names = names_in_folder(folder_fd_);
  auto set_file = [&](const std::string& member) {
    for (const std::string& extension : extensions) {
      if (member.size() >= extension.size() && member.ends_with(extension)) {
        return std::optional(member.substr(0, member.size() - extension.size()));
      }
    }
    return std::optional<std::string>();
  };
  std::vector<std::string> bases;
  for (const std::string& name : names) {
    if (!name.starts_with('.')) continue;
    std::optional<std::string> base;
    if (name.ends_with(".lock")) {  // left by a game that was killed
      std::string lock_base = name.substr(1, name.size() - 6);
      for (const std::string& extension : extensions) {
        if (anything_at(folder_fd_, lock_base + extension)) base = lock_base;
      }
    } else if (name.ends_with(".commit")) {
      base = name.substr(1, name.size() - 8);
    } else if (name.ends_with(".commit.new")) {
      base = name.substr(1, name.size() - 12);
    } else if (name.ends_with(".new") || name.ends_with(".old")) {
      base = set_file(name.substr(1, name.size() - 5));
    } else if (std::size_t stage = name.rfind('.');
               stage != std::string::npos && (name.compare(stage, 8, ".saving-") == 0 ||
                                              name.compare(stage, 5, ".old-") == 0)) {
      base = set_file(name.substr(1, stage - 1));
    }
    if (base && base->find('/') == std::string::npos &&
        std::find(bases.begin(), bases.end(), *base) == bases.end()) {
      bases.push_back(*base);
    }
  }
  for (const std::string& base : bases) {
    (void)lock_and_settle(folder_fd_, base, base, extensions, std::chrono::milliseconds(0));
  }
}

}  // namespace kadrune
