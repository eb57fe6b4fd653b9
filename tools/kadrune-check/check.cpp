/*
 * Drives a whole check and collects what it finds into one sorted report. Checker::run loads the
 * world first, then takes the tables, the scripts and the raw files in turn, while add drops
 * repeats and folds the faults that spring from an overlong line into the report of that line.
 * Checks share state: the script checks gather the pages that the page and line-end checks read
 * later, and follower counts refer to diagnostics by index, so the sequence in run matters. The
 * free functions wrap a single-use Checker and turn the result into printable text.
 */
#include "check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "checker.h"
#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "datafiles/scramble_check.h"
#include "datafiles/word_list_files.h"
#include "engine.h"
#include "pack.h"
#include "platform/console.h"
#include "platform/save_files.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "script/puzzle_flags.h"
#include "script/script_table.h"
#include "text/ascii.h"
#include "text/normalize.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"
#include "world/text_field.h"

namespace kadrune::check {

// ---------------------------------------------------------------------------
// Files and the engine's loaders

std::optional<std::size_t> Checker::add(std::string_view file, int line, Severity severity,
                                        std::string message) {
  // An empty file stands for the world as a whole and stays empty; other names take the spelling
  // used in the folder, so that the lookups below compare equal.
  std::string name = file.empty() ? std::string() : world_.name_in_folder(file);
  // The prefix ties this test to the wording of the long-line messages: reword those and the
  // folding of followers stops. It is worked out here because message is moved from further down.
  const bool long_line = message.starts_with("line longer than");
  // A fault on a line already reported as too long is counted under that report instead of
  // standing alone. This works only when the long line is reported before its other faults. The
  // caller gets no index, since no diagnostic was added.
  if (auto root = long_lines_.find({name, line}); root != long_lines_.end() && !long_line) {
    follows_from(root->second, Where{name, line}, message);
    return std::nullopt;
  }
  Diagnostic d{name, line, severity, std::move(message)};
  // Severity is not part of the key, so the same text at the same place is kept once, with the
  // severity it had first.
  std::string key = d.file + '\n' + std::to_string(d.line) + '\n' + d.message;
  if (!seen_.insert(key).second) return std::nullopt;
  report_.diagnostics.push_back(std::move(d));
  std::size_t index = report_.diagnostics.size() - 1;
  if (long_line && line > 0) {
    long_lines_.emplace(std::pair(name, line), index);
    follower_kind_.emplace(index, "");  // no name: the pieces of a long line
  }
  return index;
}

// Appends to each root diagnostic how many faults were folded into it. The roots are indexes into
// report_.diagnostics, so this has to run after the last check has added its faults and before run
// sorts the vector. An empty kind marks a long line; otherwise the kind names the thing that rule
// lines look for in vain.
void Checker::tell_followers() {
  for (const auto& [root, faults] : followers_) {
    std::size_t n = faults.size();
    std::string& message = report_.diagnostics[root].message;
    const std::string& kind = follower_kind_[root];
    if (kind.empty()) {
      message += "; " + std::to_string(n) +
                 (n == 1 ? " more fault follows" : " more faults follow") +
                 " from it, its pieces being read as lines of their own";
    } else {
      message += "; " + std::to_string(n) + (n == 1 ? " rule line names " : " rule lines name ") +
                 kind + " and find" + (n == 1 ? "s" : "") + " nothing";
    }
  }
}

// Turns the console text written since the last call into diagnostics. The console keeps its whole
// text, and warnings_taken_ remembers how far it has been read, so a second call does not report
// the same lines again.
void Checker::take_engine_reports() {
  const std::string& all = console_.warnings();
  std::string fresh = all.substr(warnings_taken_);
  warnings_taken_ = all.size();
  std::size_t at = 0;
  while (at < fresh.size()) {
    std::size_t end = fresh.find('\n', at);
    if (end == std::string::npos) end = fresh.size();
    std::string text = fresh.substr(at, end - at);
    at = end + 1;
    // The prefix is nine characters long, space included. Such a line names no file and is
    // reported for the world as a whole.
    if (text.starts_with("kadrune: ")) {
      error("", 0, text.substr(9));
      continue;
    }
    // FILE:LINE: message, or FILE: message
    std::size_t colon = text.find(':');
    if (colon == std::string::npos) {
      error("", 0, text);
      continue;
    }
    std::string file = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    int line = 0;
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits > 0 && digits < rest.size() && rest[digits] == ':') {
      line = std::stoi(rest.substr(0, digits));
      rest = rest.substr(digits + 1);
    }
    if (rest.starts_with(' ')) rest.erase(0, 1);
    error(file, line, rest);
  }
}

// Checks that the files needed at the start are there before any loader runs. An entry that exists
// but is not a file gets its own wording, so that the user is not told that a name visible in the
// folder is missing.
void Checker::check_files() {
  for (const DataFileEntry& row : DATA_FILES) {
    if (row.required && !world_.exists(row.name)) {
      std::optional<std::string> what = world_.kind_of_entry(row.name);
      error(row.name, 0,
            (what ? "the file is " + *what + ", not a file" : std::string("the file is missing")) +
                "; the game cannot start without it");
    }
  }
  if (std::optional<std::string> what = world_.kind_of_entry(room_file(FIRST_ROOM))) {
    error(room_file(FIRST_ROOM), 0,
          "the start room's file is " + *what +
              ", not a file; the game waits for the alternate disk before it shows anything");
  } else if (!world_.exists(room_file(FIRST_ROOM))) {
    error(room_file(FIRST_ROOM), 0,
          "the start room's file is missing; the game waits for the alternate disk before it "
          "shows anything");
  }
  check_scrambling(*engine_);
  // check_scrambling is handed only the engine, so what it has to say is picked up from the
  // console here.
  take_engine_reports();
}

// Fills the engine's tables and keeps copies of the scripts, together with the file line number of
// each row, for the checks that follow. Each loader runs in its own call of load.
void Checker::load_world() {
  Engine& e = *engine_;
  load([&] { e.room_total = load_room_total(e); });
  load([&] {
    load_puzzle_flags(e);
    // Set after the loader has returned, so a loader that throws never gets this far. The same
    // holds for the items and persons below.
    loaded_flags_ = true;
  });
  load([&] {
    load_items(e, e.items);
    loaded_items_ = true;
  });
  load([&] {
    load_persons(e, e.persons);
    loaded_persons_ = true;
  });
  load([&] { load_synonyms(e, e.words.synonyms); });
  load([&] { load_noise_words(e, e.words.noise_words); });

  const DataFileEntry& script_file = catalogue_entry(DataFileKind::GeneralScript);
  // Made even when the file does not exist, because check_goto dereferences general_ without a
  // test.
  general_ = std::make_unique<ScriptFile>();
  general_->name = world_.name_in_folder(script_file.name);
  if (world_.exists(script_file.name)) {
    load([&] { load_general_script(e); });
    *general_->table = e.general_script;
    for (const WorldLine& line : world_.lines(script_file.name, script_file.read_size)) {
      general_->numbers.push_back(line.number);
    }
  }

  std::vector<std::pair<int, std::string>> room_files;
  for (const tools::WorldFile& file : world_.files()) {
    int room = tools::room_of_file_name(file.name);
    if (room >= 0) room_files.emplace_back(room, file.name);
  }
  // Pairs sort by room number first, so room 2 comes before room 10, which sorting by name would
  // not give.
  std::sort(room_files.begin(), room_files.end());
  const DataFileEntry& room_script = catalogue_entry(DataFileKind::RoomScript);
  for (const auto& [room, file_name] : room_files) {
    const std::string& name = file_name;
    auto script = std::make_unique<ScriptFile>();
    script->name = name;
    script->room = room;
    // The engine has one room_script, which the next room's load uses again, so its content is
    // copied into this room's own table at once.
    load([&] { load_room_script(e, name); });
    *script->table = e.room_script;
    // numbers runs parallel to the table: entry i is the file line that row i came from. Both
    // depend on the lines being split at the same read size.
    for (const WorldLine& line : world_.lines(name, room_script.read_size)) {
      script->numbers.push_back(line.number);
    }
    rooms_.push_back(std::move(script));
  }

  item_lines_ = world_.lines(catalogue_entry(DataFileKind::Items).name,
                             catalogue_entry(DataFileKind::Items).read_size);
  person_lines_ = world_.lines(catalogue_entry(DataFileKind::Persons).name,
                               catalogue_entry(DataFileKind::Persons).read_size);
  flag_lines_ = world_.lines(catalogue_entry(DataFileKind::PuzzleFlags).name,
                             catalogue_entry(DataFileKind::PuzzleFlags).read_size);
}

// Bytes a data file cannot hold, in the words kadrune-pack uses.
void Checker::check_bytes() {
  for (const tools::WorldFile& file : world_.files()) {
    for (const pack::PlainTextFault& fault :
         pack::plain_text_faults(world_.plain_text(file.name))) {
      warning(file.name, static_cast<int>(fault.line), fault.message);
    }
  }
}

// Measures visible columns rather than bytes. A text of exactly TERMINAL_COLUMNS still passes.
void Checker::check_width(const Where& at, std::string_view text, std::string_view what) {
  std::size_t columns = visible_columns(text);
  if (columns <= TERMINAL_COLUMNS) return;
  warning(at.file, at.line,
          std::string(what) + " is " + std::to_string(columns) +
              " columns wide: at an 80-column terminal it wraps in the middle of a word");
}

// Every file the data-line loop reads loses a last line without line end;
// Total.DAT and Color.DAT are read line by line without that test.
void Checker::check_line_ends() {
  for (const tools::WorldFile& file : world_.files()) {
    bool fixed_reads = same_name_ignoring_case(file.name, "Total.DAT") ||
                       same_name_ignoring_case(file.name, "Color.DAT");
    // Text pages are known only through the DIS lines that name them, so this answer is right only
    // after Init.DAT and the scripts have been checked. The keys of text_pages_ are upper case.
    bool read_by_loop =
        tools::room_of_file_name(file.name) >= 0 || text_pages_.count(upper_cased(file.name)) > 0;
    for (const DataFileEntry& row : DATA_FILES) {
      if (same_name_ignoring_case(row.name, file.name)) read_by_loop = true;
    }
    if (fixed_reads || !read_by_loop) continue;
    std::string plain = world_.plain_text(file.name);
    if (plain.empty() || plain.back() == '\n') continue;
    int line = static_cast<int>(std::count(plain.begin(), plain.end(), '\n')) + 1;
    error(file.name, line, "the last line has no line end; the engine never reads it");
  }
}

// Runs the checks in the order their shared state needs. Loading comes first; Init.DAT and the
// scripts come before the text pages and line ends, which use the page names found there. The
// report is moved out at the end, so run is good for one call.
Report Checker::run() {
  check_files();
  load_world();
  note_scripts();
  check_items();
  check_persons();
  check_flags();
  check_word_lists();
  check_long_lines(catalogue_entry(DataFileKind::PuzzleFlags).name,
                   catalogue_entry(DataFileKind::PuzzleFlags).read_size,
                   "the rest is read as another flag");
  check_long_lines(catalogue_entry(DataFileKind::NoiseWords).name,
                   catalogue_entry(DataFileKind::NoiseWords).read_size,
                   "the rest is read as another noise word");
  check_init_script();
  if (general_) check_script(*general_);
  for (auto& room : rooms_) check_script(*room);
  check_text_pages();
  check_line_ends();
  check_bytes();
  check_references();
  check_needed_items();
  check_rooms();
  check_fired_count();

  tell_followers();

  // File order: the catalogue's files, then the rooms by number, then the
  // rest by name; the world as a whole first.
  auto rank = [&](const std::string& file) {
    // Ranks are pairs compared number first: -1 for the world, the table index for a catalogue
    // file, 100 plus the number for a room, so room 7 gets 107. The other files share 1000000 and
    // are told apart by name.
    if (file.empty()) return std::pair<int, std::string>(-1, "");
    for (std::size_t i = 0; i < std::size(DATA_FILES); ++i) {
      if (same_name_ignoring_case(DATA_FILES[i].name, file)) {
        return std::pair<int, std::string>(static_cast<int>(i), "");
      }
    }
    int room = tools::room_of_file_name(file);
    if (room >= 0) return std::pair<int, std::string>(100 + room, "");
    return std::pair<int, std::string>(1000000, file);
  };
  // Being stable, the sort leaves faults of the same file and line in the order the checks found
  // them.
  std::stable_sort(report_.diagnostics.begin(), report_.diagnostics.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) {
                     auto ra = rank(a.file), rb = rank(b.file);
                     if (ra != rb) return ra < rb;
                     return a.line < b.line;
                   });
  return std::move(report_);
}

std::size_t Report::errors() const {
  return static_cast<std::size_t>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

// Holds because there are just two severities; a third would be counted here as a warning.
std::size_t Report::warnings() const { return diagnostics.size() - errors(); }

Report check_world(tools::WorldFolder& world) { return Checker(world).run(); }

// facts is filled while the checks run, and so must outlive the call; the report itself is the
// return value.
Report check_world(tools::WorldFolder& world, WorldFacts& facts) {
  return Checker(world, &facts).run();
}

// Records script texts and line numbers for a caller that asked for facts; without one it does
// nothing. It depends on load_world having filled the tables.
void Checker::note_scripts() {
  if (facts_ == nullptr) return;
  auto facts_of = [](const ScriptFile& script) {
    ScriptFacts facts{script.name, script.room, {}};
    // Bounded by both the table and the number list, so a row without a known file line is left
    // out instead of being read past the end.
    for (int i = 0; i < script.count() && static_cast<std::size_t>(i) < script.numbers.size();
         ++i) {
      facts.lines.push_back({bare(script.line(i)), script.numbers[static_cast<std::size_t>(i)]});
    }
    return facts;
  };
  if (general_ && world_.exists(general_->name)) facts_->scripts.push_back(facts_of(*general_));
  for (const auto& room : rooms_) facts_->scripts.push_back(facts_of(*room));
  for (const WorldLine& line : item_lines_) facts_->item_lines.push_back(line.number);
  for (const WorldLine& line : person_lines_) facts_->person_lines.push_back(line.number);
  for (const WorldLine& line : flag_lines_) facts_->flag_lines.push_back(line.number);
}

std::string format_diagnostic(const Diagnostic& d, const std::filesystem::path& folder) {
  // The folder stands alone when no file is named, and a line number of 0 is not printed.
  std::string text = d.file.empty() ? folder.string() : (folder / d.file).string();
  if (!d.file.empty() && d.line > 0) text += ":" + std::to_string(d.line);
  text += d.severity == Severity::Error ? ": error: " : ": warning: ";
  text += d.message;
  return text;
}

std::string summary_line(const Report& report, const std::filesystem::path& folder) {
  auto counted = [](std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  return "kadrune-check: " + folder.string() + ": " + counted(report.errors(), "error") + ", " +
         counted(report.warnings(), "warning");
}

}  // namespace kadrune::check
