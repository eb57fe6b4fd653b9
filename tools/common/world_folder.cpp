/*
 * Loads a world's files into memory in scrambled form, then serves them by name, by line or as
 * plain text. The order of loading matters: the scripts must be held before they can be searched
 * for the text pages they name, and only then are those pages read. Every reading goes through one
 * step that sets aside what is no regular file, applies the size bound and scrambles plain input.
 * Later lookups work on the files in memory, and text is descrambled with the key the world was
 * read with.
 */
#include "world_folder.h"

#include <algorithm>
#include <system_error>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/data_loading.h"
#include "pack.h"
#include "platform/file_kind.h"
#include "script/actions.h"
#include "text/ascii.h"
#include "tool_files.h"

namespace kadrune::tools {

namespace {

// The catalogue's row for a file of that name: a file the catalogue names,
// or a room file; none for any other name.
const DataFileEntry* catalogue_row(std::string_view name) {
  if (room_of_file_name(name) >= 0) return &catalogue_entry(DataFileKind::RoomScript);
  for (const DataFileEntry& row : DATA_FILES) {
    // These two rows stand for many files each: rooms are settled above by their number, and pages
    // are found through the scripts.
    if (row.kind == DataFileKind::RoomScript || row.kind == DataFileKind::TextPage) continue;
    if (same_name_ignoring_case(row.name, name)) return &row;
  }
  return nullptr;
}

// Every entry read holds what it was read as.
constexpr auto holds_anything = [](const auto&) { return true; };

// The action code whose quoted text names a text page.
std::string_view text_page_code() {
  // Found by the form of its argument, not by its spelling; the first such row is taken.
  for (const ActionCodeInfo& info : action_catalogue()) {
    if (info.arguments == ActionArgumentForm::FileName) return info.code;
  }
  return {};
}

}  // namespace

Outcome<std::unique_ptr<WorldFolder>> WorldFolder::read(const std::filesystem::path& folder,
                                                        const ScrambleKey& key) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    return Failure{"the world folder " + folder.string() + " cannot be found"};
  }
  // The constructor is private, so std::make_unique could not call it.
  std::unique_ptr<WorldFolder> world(new WorldFolder(folder, key));
  std::vector<std::string> names;
  fs::directory_iterator entries(folder, ec);
  // increment reports through ec where ++ would throw; an error ends the loop and is told below
  // it.
  for (fs::directory_iterator end; !ec && entries != end; entries.increment(ec)) {
    std::string name = entries->path().filename().string();
    // This also passes over the hidden temporary files that write_output makes beside its target.
    if (!name.starts_with('.')) names.push_back(std::move(name));
  }
  if (ec) return Failure{"cannot read the folder " + folder.string() + ": " + ec.message()};
  // A folder is listed in no set order; sorted names make the same file fail first each time.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (const DataFileEntry* row = catalogue_row(name)) {
      if (Status taken = world->take(name, row->most_bytes_used()); !taken) {
        return Failure{taken.reason()};
      }
    }
  }
  // The scripts read, the text pages they name; a page under the name of
  // another data file is read as a page is, whole.
  const std::vector<std::string> pages = world->text_page_names();
  const std::size_t page_bytes = catalogue_entry(DataFileKind::TextPage).most_bytes_used();
  for (const std::string& name : names) {
    if (std::find(pages.begin(), pages.end(), name_in_capitals(name)) == pages.end()) continue;
    const WorldFile* known = nullptr;
    for (const WorldFile& file : world->files_) {
      if (file.name == name) known = &file;
    }
    // A file held whole serves as a page already. One cut at its table's bound is read again with
    // the page's bound, and take puts the new reading in place of the old. The pointer must not be
    // used after take, which may move the elements of files_.
    if (known && !known->cut) continue;
    if (Status taken = world->take(name, page_bytes); !taken) return Failure{taken.reason()};
  }
  // The world's title, author and blurb, which the tools show; only its
  // first lines are of use.
  constexpr std::size_t ABOUT_BYTES = std::size_t{64} * 1024;
  for (const std::string& name : names) {
    if (name_in_capitals(name) != "WORLD.TXT") continue;
    if (Status taken = world->take(name, ABOUT_BYTES); !taken) return Failure{taken.reason()};
    // Of names that differ only in case, the first in sorted order is used.
    break;
  }
  // Pages found later were added behind the scripts, so the order by name is made once everything
  // is in.
  std::sort(world->files_.begin(), world->files_.end(),
            [](const WorldFile& a, const WorldFile& b) { return a.name < b.name; });
  return world;
}

Status WorldFolder::take(const std::string& name, std::size_t limit) {
  const std::filesystem::path path = folder_ / name;
  // A folder or a pipe under a world's name is no failure: it is noted for kind_of_entry and the
  // world still loads.
  if (std::optional<std::string> what = not_a_file(path)) {
    not_files_.emplace_back(name, std::move(*what));
    return Done{};
  }
  const std::string too_large = name + " in " + folder_.string() + " " + too_large_message();
  std::error_code ec;
  // Only a limit of MAX_DATA_FILE_BYTES or more refuses a larger file; under a smaller one the
  // file is kept as its start and marked cut. On an error file_size returns the largest value
  // there is, so ec is tested as well, and the read below then tells the reason.
  if (limit >= MAX_DATA_FILE_BYTES && std::filesystem::file_size(path, ec) > limit && !ec) {
    return Failure{too_large};  // refused unread
  }
  std::string error;
  std::optional<tools::FileStart> start = read_file_start(path, limit, error);
  if (!start) return Failure{error};
  // Catches a file that grew after its size was asked, or whose size could not be told.
  if (start->cut && limit >= MAX_DATA_FILE_BYTES) return Failure{too_large};
  WorldFile file{name, std::move(start->bytes), false, start->cut};
  if (!pack::input_is_data_file(file.stored)) {
    file.was_plain = true;
    // From here on stored has one form whatever the folder held; plain_text applies the same
    // function to turn it back.
    file.stored = scramble_text(file.stored, key_);
  }
  // The match is exact, so files whose names differ only in case are both kept.
  auto same = std::find_if(files_.begin(), files_.end(),
                           [&](const WorldFile& known) { return known.name == name; });
  if (same != files_.end()) {
    *same = std::move(file);
  } else {
    files_.push_back(std::move(file));
  }
  return Done{};
}

std::vector<std::string> WorldFolder::text_page_names() const {
  std::vector<std::string> names;
  const std::string_view code = text_page_code();
  auto add_from = [&](std::string_view file, std::size_t read_size) {
    for (const WorldLine& line : lines(file, read_size)) {
      // Every place the code stands, a superset of the one the engine acts on.
      for (std::size_t at = line.text.find(code); at != std::string::npos;
           at = line.text.find(code, at + 1)) {
        std::string_view page = between_quotes(line.text, at + code.size());
        if (!page.empty()) names.push_back(name_in_capitals(page));
      }
    }
  };
  // A script the world lacks yields no lines, so it adds no names and needs no test here.
  add_from(catalogue_entry(DataFileKind::InitScript).name,
           catalogue_entry(DataFileKind::InitScript).read_size);
  add_from(catalogue_entry(DataFileKind::GeneralScript).name,
           catalogue_entry(DataFileKind::GeneralScript).read_size);
  for (const WorldFile& file : files_) {
    if (room_of_file_name(file.name) >= 0) {
      add_from(file.name, catalogue_entry(DataFileKind::RoomScript).read_size);
    }
  }
  // std::unique drops only equal neighbours, so the sort has to come first.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::optional<std::string> WorldFolder::kind_of_entry(std::string_view name) {
  // A file that was read wins over a folder or pipe whose name differs only in case.
  if (find(name) != nullptr) return std::nullopt;
  const auto* entry = find_entry_named(
      not_files_, name, [](const auto& not_file) -> const std::string& { return not_file.first; },
      holds_anything);
  return entry ? std::optional<std::string>(entry->second) : std::nullopt;
}

const WorldFile* WorldFolder::find(std::string_view name) const {
  return find_entry_named(
      files_, name, [](const WorldFile& file) -> const std::string& { return file.name; },
      holds_anything);
}

std::string WorldFolder::name_in_folder(std::string_view name) const {
  const WorldFile* file = find(name);
  return file ? file->name : std::string(name);
}

Outcome<std::unique_ptr<ByteSource>> WorldFolder::open(std::string_view name) {
  const WorldFile* file = find(name);
  if (!file) return Failure{"No such file or directory"};
  return std::unique_ptr<ByteSource>(new MemoryByteSource(file->stored));
}

std::vector<WorldLine> WorldFolder::lines(std::string_view name, std::size_t read_size) const {
  std::vector<WorldLine> lines;
  const WorldFile* file = find(name);
  // A missing file gives the same empty list as a file without lines; a caller that must tell them
  // apart asks find.
  if (!file) return lines;
  DataFile data(std::make_unique<MemoryByteSource>(file->stored));
  for_each_data_line(data, read_size, key_, [&](const DataLine& line) {
    lines.push_back(WorldLine{line.text, line.number, line.is_piece});
  });
  return lines;
}

std::string WorldFolder::plain_text(std::string_view name) const {
  const WorldFile* file = find(name);
  if (!file) return {};
  // Byte 26, and the line feed below, are sought in the stored bytes, so this relies on scrambling
  // leaving both as they are. Without a byte 26, find gives npos and substr keeps everything.
  std::string stored = file->stored.substr(0, file->stored.find('\x1a'));
  // Equal sizes mean no byte 26 was met, so the cut may fall inside a line, and what follows the
  // last line feed is dropped: "ab\ncd" becomes "ab\n", and a start with no line feed becomes
  // empty.
  if (file->cut && stored.size() == file->stored.size()) {
    std::size_t last_end = stored.rfind('\n');
    stored.resize(last_end == std::string::npos ? 0 : last_end + 1);
  }
  return scramble_text(stored, key_);
}

int room_of_file_name(std::string_view name) {
  std::size_t dot = name.find('.');
  // The dot's position is the count of characters before it, one to five, so the number built
  // below stays under 100000 and cannot overflow.
  if (dot == 0 || dot == std::string_view::npos || dot > 5) return -1;
  std::string_view digits = name.substr(0, dot);
  // Taken from the first dot, so "1.DAT.BAK" does not pass for a room.
  std::string_view extension = name.substr(dot);
  if (!same_name_ignoring_case(extension, ".DAT")) return -1;
  // "0.DAT" is room 0, while "028.DAT" is no room file.
  if (digits.size() > 1 && digits[0] == '0') return -1;
  int room = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    room = room * 10 + (c - '0');
  }
  // The largest signed 16-bit number is the last room: "32767.DAT" passes and "32768.DAT" gives
  // -1.
  return room <= 32767 ? room : -1;
}

}  // namespace kadrune::tools
