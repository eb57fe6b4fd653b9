#include "check.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "datafiles/scramble_check.h"
#include "datafiles/word_list_files.h"
#include "engine.h"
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

namespace {

constexpr int START_ROOM = 27;

using tools::WorldFolder;
using tools::WorldLine;

std::string bare(std::string_view line) {
  std::string text(line);
  cut_line_end(text);
  return text;
}

std::string trimmed(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// Whether the text starts with a number as the data formats read one: an
// optional sign, then a digit.
bool starts_with_number(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(char c) { return is_upper_letter(c) || (c >= 'a' && c <= 'z'); }

bool has_lower_case(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::size_t count_quotes(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
}

// The word of the text around position at (letters only).
std::string word_around(std::string_view text, std::size_t at, std::size_t length) {
  std::size_t begin = at;
  while (begin > 0 && is_letter(text[begin - 1])) --begin;
  std::size_t end = at + length;
  while (end < text.size() && is_letter(text[end])) ++end;
  return std::string(text.substr(begin, end - begin));
}

// Whether position at lies between a pair of double quotes.
bool inside_quotes(std::string_view text, std::size_t at) {
  return count_quotes(text.substr(0, at)) % 2 == 1 && text.find('"', at) != std::string_view::npos;
}

// Words of an action's remainder as run_action reads them: single spaces
// separate them, counted from 1.
std::string_view nth_word(std::string_view remainder, int n) {
  for (int i = 1; i < n; ++i) {
    std::size_t space = remainder.find(' ');
    if (space == std::string_view::npos) return {};
    remainder = remainder.substr(space + 1);
  }
  return remainder.substr(0, remainder.find(' '));
}

// The number of single-letter edits that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// " (did you mean GATEOPEN?)" for the nearest of the names, when one is near.
template <typename Names>
std::string did_you_mean(std::string_view name, const Names& names) {
  std::string best;
  std::size_t best_distance = 3;
  for (const auto& candidate : names) {
    std::string_view text(candidate);
    std::size_t d = edit_distance(name, text);
    if (d < best_distance && d < std::max<std::size_t>(name.size(), 2) - 1) {
      best = std::string(text);
      best_distance = d;
    }
  }
  return best.empty() ? std::string() : " (did you mean " + best + "?)";
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A room's file name as the engine builds it.
std::string room_file(int room) { return room_file_name_for(static_cast<std::int16_t>(room)); }

struct Where {
  std::string file;
  int line = 0;
};

// One script table as the engine loaded it, with the file line each entry
// starts on.
struct ScriptFile {
  std::string name;
  int room = -1;  // -1: GP.DAT
  std::unique_ptr<ScriptTable> table = std::make_unique<ScriptTable>();
  std::vector<int> numbers;
  int count() const { return table->count; }
  std::string line(int i) const {
    return std::string(table->lines[static_cast<std::size_t>(i)].text());
  }
};

// What the scan can do with a table, worked out over every way each rule
// may go (fired or failed): which lines it evaluates as condition lines and
// which action lines it runs.
struct Reach {
  std::vector<bool> evaluated;  // taken by the scan itself
  std::vector<bool> runs;       // run as an action line
};

bool holds_question_mark(const std::string& stored) {
  return bare(upper_cased(stored)).find('?') != std::string::npos;
}
bool starts_with_star(const std::string& stored) { return !stored.empty() && stored[0] == '*'; }

class Checker {
 public:
  explicit Checker(WorldFolder& world)
      : world_(world),
        saves_(world.folder()),
        engine_(std::make_unique<Engine>(console_, world, saves_, options_for(world))) {}

  Report run();

 private:
  static EngineOptions options_for(const WorldFolder& world) {
    EngineOptions options;
    options.key = world.key();
    return options;
  }

  void add(std::string_view file, int line, Severity severity, std::string message) {
    std::string name = file.empty() ? std::string() : world_.name_in_folder(file);
    Diagnostic d{name, line, severity, std::move(message)};
    std::string key = d.file + '\n' + std::to_string(d.line) + '\n' + d.message;
    if (seen_.insert(key).second) report_.diagnostics.push_back(std::move(d));
  }
  void error(std::string_view file, int line, std::string message) {
    add(file, line, Severity::Error, std::move(message));
  }
  void warning(std::string_view file, int line, std::string message) {
    add(file, line, Severity::Warning, std::move(message));
  }

  // The engine tells the author of data faults on its warning channel, as
  // "FILE:LINE: message"; each becomes an error.
  void take_engine_reports();
  // Runs one of the engine's loaders; a file it cannot open was reported
  // as missing already.
  template <typename Load>
  void load(Load load_file) {
    try {
      load_file();
    } catch (const StartupError&) {
    }
    take_engine_reports();
  }

  void check_files();
  void load_world();
  void check_line_ends();
  void check_long_lines(std::string_view name, std::size_t read_size, std::string_view rest);
  void check_items();
  void check_persons();
  void check_flags();
  void check_word_lists();
  void check_script(ScriptFile& script);
  Reach reach_of(const ScriptFile& script);
  void check_condition_line(const ScriptFile& script, int index);
  void check_condition_token(const Where& at, const std::string& line, const std::string& token);
  void check_action_line(const Where& at, std::string text, const ScriptFile* script);
  void check_init_script();
  void check_goto(const Where& at, std::string_view label, const ScriptFile* script);
  void check_text_pages();
  void check_references();
  void check_rooms();
  void check_fired_count();

  bool item_defined(std::string_view name) const {
    for (std::int16_t i = 0; i < engine_->items.item_count; ++i) {
      if (field_text(engine_->items.records[i].name) == name) return true;
    }
    return false;
  }
  bool person_defined(std::string_view name) const {
    for (std::int16_t i = 0; i < engine_->persons.person_count; ++i) {
      if (field_text(engine_->persons.records[i].name) == name) return true;
    }
    return false;
  }
  bool flag_defined(std::string_view name) const {
    for (std::int16_t i = 0; i < engine_->puzzles.puzzle_flag_count; ++i) {
      if (field_text(engine_->puzzles.records[i].name) == name) return true;
    }
    return false;
  }
  void name_item(const Where& at, const std::string& name, std::string_view code,
                 std::string_view outcome);
  void name_person(const Where& at, const std::string& name, std::string_view code,
                   std::string_view outcome);
  void name_flag(const Where& at, const std::string& name, std::string_view code,
                 std::string_view outcome, bool sets);
  bool room_exists(int room) const { return world_.exists(room_file(room)); }
  template <typename Records>
  static std::vector<std::string> names_of(const Records& records, std::int16_t count) {
    std::vector<std::string> names;
    for (std::int16_t i = 0; i < count; ++i) names.emplace_back(field_text(records[i].name));
    return names;
  }

  WorldFolder& world_;
  ScriptedConsole console_;
  DiskSaveFiles saves_;  // never written: the checker plays no game
  std::unique_ptr<Engine> engine_;
  Report report_;
  std::set<std::string> seen_;
  std::size_t warnings_taken_ = 0;

  bool loaded_items_ = false, loaded_persons_ = false, loaded_flags_ = false;
  std::unique_ptr<ScriptFile> general_;
  std::vector<std::unique_ptr<ScriptFile>> rooms_;
  std::vector<WorldLine> item_lines_, person_lines_, flag_lines_;

  std::map<std::string, Where> items_named_, persons_named_, flags_set_, flags_tested_;
  std::map<int, std::set<int>> leads_to_;  // room -> rooms its UULs lead to; -1: GP.DAT
  std::map<std::string, Where> text_pages_;
  // Uses of the conditions that read the fired-rule count, and whether any
  // script resets it.
  std::map<std::string, Where> count_readers_;
  bool resets_count_ = false;
};

// ---------------------------------------------------------------------------
// Files and the engine's loaders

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

void Checker::check_files() {
  for (const DataFileEntry& row : DATA_FILES) {
    if (row.required && !world_.exists(row.name)) {
      std::optional<std::string> what = world_.kind_of_entry(row.name);
      error(row.name, 0,
            (what ? "the file is " + *what + ", not a file" : std::string("the file is missing")) +
                "; the game cannot start without it");
    }
  }
  if (std::optional<std::string> what = world_.kind_of_entry(room_file(START_ROOM))) {
    error(room_file(START_ROOM), 0,
          "the start room's file is " + *what +
              ", not a file; the game waits for the alternate disk before it shows anything");
  } else if (!world_.exists(room_file(START_ROOM))) {
    error(room_file(START_ROOM), 0,
          "the start room's file is missing; the game waits for the alternate disk before it "
          "shows anything");
  }
  check_scrambling(*engine_);
  take_engine_reports();
}

void Checker::load_world() {
  Engine& e = *engine_;
  load([&] { load_room_total(e); });
  load([&] {
    load_puzzle_flags(e);
    loaded_flags_ = true;
  });
  load([&] {
    load_items(e);
    loaded_items_ = true;
  });
  load([&] {
    load_persons(e);
    loaded_persons_ = true;
  });
  load([&] { load_synonyms(e); });
  load([&] { load_noise_words(e); });

  const DataFileEntry& script_file = catalogue_entry(DataFileKind::GeneralScript);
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
  std::sort(room_files.begin(), room_files.end());
  const DataFileEntry& room_script = catalogue_entry(DataFileKind::RoomScript);
  for (const auto& [room, file_name] : room_files) {
    const std::string& name = file_name;
    auto script = std::make_unique<ScriptFile>();
    script->name = name;
    script->room = room;
    load([&] { load_room_script(e, name); });
    *script->table = e.room_script;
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

// Every file the data-line loop reads loses a last line without line end;
// Total.DAT and Color.DAT are read line by line without that test.
void Checker::check_line_ends() {
  for (const tools::WorldFile& file : world_.files()) {
    bool fixed_reads = same_name_ignoring_case(file.name, "Total.DAT") ||
                       same_name_ignoring_case(file.name, "Color.DAT");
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

// Files whose loaders do not tell of long lines themselves.
void Checker::check_long_lines(std::string_view name, std::size_t read_size,
                               std::string_view rest) {
  for (const WorldLine& line : world_.lines(name, read_size)) {
    if (line.is_piece) {
      error(name, line.number,
            "line longer than " + std::to_string(read_size - 2) + " characters; " +
                std::string(rest));
    }
  }
}

// ---------------------------------------------------------------------------
// Items, persons, flags, word lists

// The first number on a line that lies in its key or its quoted text.
std::optional<std::string> number_in_key_or_quotes(std::string_view line,
                                                   std::string_view quoted_what) {
  std::size_t digit = line.find_first_of("0123456789");
  if (digit == std::string_view::npos) return std::nullopt;
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos || digit < space) return std::string("the key");
  std::size_t open = line.find('"');
  std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
  if (open != std::string_view::npos && digit > open &&
      (close == std::string_view::npos || digit < close)) {
    return "the " + std::string(quoted_what);
  }
  return std::nullopt;
}

// The word that holds a capital keyword when no word is the keyword itself.
std::optional<std::string> keyword_inside_word(std::string_view line, std::string_view keyword) {
  std::size_t at = line.find(keyword);
  if (at == std::string_view::npos) return std::nullopt;
  std::string first;
  for (; at != std::string_view::npos; at = line.find(keyword, at + 1)) {
    std::string word = word_around(line, at, keyword.size());
    if (word == keyword) return std::nullopt;
    if (first.empty()) first = word;
  }
  return first;
}

void Checker::check_items() {
  if (!loaded_items_) return;
  const std::string file(catalogue_entry(DataFileKind::Items).name);
  const ItemTable& items = engine_->items;
  std::map<std::string, int> first_line;
  for (std::int16_t i = 0; i < items.item_count && static_cast<std::size_t>(i) < item_lines_.size();
       ++i) {
    const WorldLine& line = item_lines_[static_cast<std::size_t>(i)];
    const ItemRecord& record = items.records[i];
    std::string text = bare(line.text);
    std::string key(field_text(record.name));
    if (auto where = number_in_key_or_quotes(text, "description")) {
      error(file, line.number,
            "the weight is the first number on the line, which is in " + *where +
                ": the item weighs " + std::to_string(record.weight));
    }
    if (record.status == 1) {
      if (auto word = keyword_inside_word(text, "OK")) {
        warning(file, line.number,
                "the item is OK (it can be taken) because OK is in " + *word +
                    "; OK anywhere on the line counts");
      }
    }
    if (record.location == USER_LOCATION) {
      if (auto word = keyword_inside_word(text, "USER")) {
        warning(file, line.number,
                "the item starts carried because USER is in " + *word +
                    "; USER anywhere on the line counts");
      }
    } else {
      std::size_t last_space = text.rfind(' ');
      std::string last = last_space == std::string::npos ? text : text.substr(last_space + 1);
      if (!starts_with_number(last)) {
        error(file, line.number,
              "no location after the last space; the item lies in room " +
                  std::to_string(record.location));
      }
    }
    auto [it, fresh] = first_line.emplace(key, line.number);
    if (!fresh) {
      warning(file, line.number,
              "the item " + key + " is defined again (first on line " + std::to_string(it->second) +
                  "); conditions see only the first, actions change both");
    }
  }
}

void Checker::check_persons() {
  if (!loaded_persons_) return;
  const std::string file(catalogue_entry(DataFileKind::Persons).name);
  const PersonTable& persons = engine_->persons;
  std::map<std::string, int> first_line;
  for (std::int16_t i = 0;
       i < persons.person_count && static_cast<std::size_t>(i) < person_lines_.size(); ++i) {
    const WorldLine& line = person_lines_[static_cast<std::size_t>(i)];
    const PersonRecord& record = persons.records[i];
    std::string text = bare(line.text);
    std::string key(field_text(record.name));
    if (auto where = number_in_key_or_quotes(text, "display name")) {
      error(file, line.number,
            "the number of stops is the first number on the line, which is in " + *where +
                ": the person has " + std::to_string(first_number(text).value_or(0)) + " stops");
    }
    if (has_lower_case(key)) {
      error(file, line.number,
            "the key " + key +
                " has lower-case letters; rules name persons in upper case, so none finds it");
    }
    if (record.alive == 1) {
      if (auto word = keyword_inside_word(text, "ALIVE")) {
        warning(file, line.number,
                "the person is alive because ALIVE is in " + *word +
                    "; ALIVE anywhere on the line counts");
      }
    }
    for (std::int16_t s = 0; s < record.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
         ++s) {
      const ScheduleEntry stop = record.stops[static_cast<std::size_t>(s)];
      std::string time = std::to_string(stop.hour) + ":" + std::to_string(stop.minute);
      if (stop.hour < 0 || stop.hour > 23) {
        warning(file, line.number,
                "the stop at " + time + " never fires: the clock's hours run from 0 to 23");
      } else if (stop.minute < 0 || stop.minute > 58) {
        warning(file, line.number,
                "the stop at " + time +
                    " never fires: the clock shows the even minutes 0 to 58, and an odd minute "
                    "fires one minute later");
      }
    }
    auto [it, fresh] = first_line.emplace(key, line.number);
    if (!fresh) {
      warning(file, line.number,
              "the person " + key + " is defined again (first on line " +
                  std::to_string(it->second) +
                  "); conditions see only the first, actions change both");
    }
  }
}

void Checker::check_flags() {
  if (!loaded_flags_) return;
  const std::string file(catalogue_entry(DataFileKind::PuzzleFlags).name);
  const PuzzleTable& flags = engine_->puzzles;
  std::map<std::string, int> first_line;
  for (std::int16_t i = 0;
       i < flags.puzzle_flag_count && static_cast<std::size_t>(i) < flag_lines_.size(); ++i) {
    int number = flag_lines_[static_cast<std::size_t>(i)].number;
    std::string name(field_text(flags.records[i].name));
    if (name.empty()) {
      warning(file, number, "an empty line defines a flag without a name");
      continue;
    }
    if (name.find(' ') != std::string::npos) {
      error(file, number,
            "the flag name " + in_quotes(name) +
                " holds a space; SET, TPS and NPS read a flag name up to the first space, so "
                "they cannot name it");
    }
    auto [it, fresh] = first_line.emplace(name, number);
    if (!fresh) {
      warning(file, number,
              "the flag " + name + " is defined again (first on line " +
                  std::to_string(it->second) + ")");
    }
  }
}

void Checker::check_word_lists() {
  const DataFileEntry& synonyms = catalogue_entry(DataFileKind::Synonyms);
  for (const WorldLine& line : world_.lines(synonyms.name, synonyms.read_size)) {
    if (line.is_piece) continue;
    std::string text = bare(line.text);
    std::size_t space = text.find(' ');
    if (space == std::string::npos) {
      warning(synonyms.name, line.number,
              "no space after the word; the entry has no replacement and never matches");
      continue;
    }
    std::string key = text.substr(0, space);
    bool canonical = std::all_of(key.begin(), key.end(), [](char c) {
      return is_upper_letter(c) || (c >= '0' && c <= '9');
    });
    if (!canonical) {
      warning(synonyms.name, line.number,
              "the word " + key +
                  " never matches: typed words are upper-cased and keep only letters and digits");
    }
  }
  const DataFileEntry& noise = catalogue_entry(DataFileKind::NoiseWords);
  for (const WorldLine& line : world_.lines(noise.name, noise.read_size)) {
    if (line.is_piece) continue;
    std::string text = bare(line.text);
    if (has_lower_case(text)) {
      warning(noise.name, line.number,
              "the noise word " + text +
                  " has lower-case letters; typed words are upper-cased, so it never matches");
    }
  }
}

// ---------------------------------------------------------------------------
// Scripts

Reach Checker::reach_of(const ScriptFile& script) {
  const int n = script.count();
  Reach reach{std::vector<bool>(static_cast<std::size_t>(n)),
              std::vector<bool>(static_cast<std::size_t>(n))};
  auto at = [&](int i) -> std::string { return script.line(i); };
  std::vector<int> scan_from;
  std::set<int> scanned;
  // Runs an action block from line i on; returns the index of the line that
  // ended it (used up), or n.
  auto block = [&](int i) {
    for (; i < n; ++i) {
      if (i == n - 1 || !starts_with_star(at(i))) return i;
      reach.runs[static_cast<std::size_t>(i)] = true;
    }
    return n;
  };
  auto resume = [&](int i) {
    if (i < n && scanned.insert(i).second) scan_from.push_back(i);
  };
  resume(0);
  // A GOTO may put the cursor on any label line: its block goes on from there.
  std::vector<std::string> labels;
  for (int j = 0; j < n; ++j) {
    std::string text = bare(at(j));
    std::size_t goto_at = text.find("GOTO ");
    if (starts_with_star(at(j)) && goto_at != std::string::npos) {
      std::string label(nth_word(text.substr(goto_at + 5), 1));
      if (!label.empty()) labels.push_back(label + ":");
    }
  }
  for (int i = 0; i < n && !labels.empty(); ++i) {
    for (const std::string& label : labels) {
      if (at(i).find(label) == std::string::npos) continue;
      resume(block(i) + 1);
      break;
    }
  }
  while (!scan_from.empty()) {
    int p = scan_from.back();
    scan_from.pop_back();
    for (; p < n; ++p) {
      reach.evaluated[static_cast<std::size_t>(p)] = true;
      if (p == n - 1) break;
      if (!holds_question_mark(at(p))) continue;
      // Fired: the block runs; an end line holding ELSE uses up one more.
      int end = block(p + 1);
      if (end < n) {
        int next = end + 1;
        if (at(end).find("ELSE") != std::string::npos && next < n) ++next;
        resume(next);
      }
      // Failed: the next line is used up; holding ELSE, the alternative runs.
      int used = p + 1;
      if (upper_cased(at(used)).find("ELSE") != std::string::npos) {
        int alt_end = block(used + 1);
        resume(alt_end + 1);
      } else {
        resume(used + 1);
      }
      break;
    }
  }
  return reach;
}

bool is_code_of(std::string_view word) {
  for (const ConditionCodeInfo& info : condition_catalogue()) {
    if (word == info.code) return true;
  }
  for (const ActionCodeInfo& info : action_catalogue()) {
    if (word == info.code) return true;
  }
  return false;
}

bool is_action_code(std::string_view word) {
  for (const ActionCodeInfo& info : action_catalogue()) {
    if (word == info.code) return true;
  }
  return false;
}

void Checker::check_script(ScriptFile& script) {
  const int n = script.count();
  if (n == 0) return;
  Reach reach = reach_of(script);
  for (int i = 0; i < n; ++i) {
    const std::string& stored = script.line(i);
    const Where at{script.name, script.numbers[static_cast<std::size_t>(i)]};
    std::string text = bare(stored);
    bool action = starts_with_star(stored);
    bool condition = holds_question_mark(stored) && !action;
    bool last = i == n - 1;
    bool after_condition = i > 0 && holds_question_mark(script.line(i - 1)) &&
                           !starts_with_star(script.line(i - 1)) &&
                           reach.evaluated[static_cast<std::size_t>(i - 1)];

    if (condition) {
      if (last) {
        error(at.file, at.line,
              "a condition line on the last line of a table is never evaluated; end the file "
              "with a line such as '.'");
      } else if (!reach.evaluated[static_cast<std::size_t>(i)]) {
        error(at.file, at.line,
              "this condition line is never evaluated: the line after a condition line is "
              "always used up; put a line such as '.' between the rules");
      } else if (i > 0 && reach.runs[static_cast<std::size_t>(i - 1)]) {
        warning(at.file, at.line,
                "this condition line follows the action lines of the rule above directly: when "
                "that rule fires, it is used up and not evaluated; put a line such as '.' "
                "between the rules");
      }
      check_condition_line(script, i);
      continue;
    }

    if (action) {
      if (last) {
        error(at.file, at.line,
              "an action line on the last line of a table never runs; end the file with a line "
              "such as '.'");
      } else if (!reach.runs[static_cast<std::size_t>(i)]) {
        error(at.file, at.line,
              "this action line never runs: no rule's actions reach it (the line before it ends "
              "them)");
      } else if (reach.evaluated[static_cast<std::size_t>(i)] &&
                 text.find('?') != std::string::npos) {
        warning(at.file, at.line,
                "this action line holds '?': when the rule above fails, the scan reads it as a "
                "condition line and uses up the line after it");
      }
      if (after_condition && upper_cased(text).find("ELSE") != std::string::npos && i + 1 < n &&
          starts_with_star(script.line(i + 1))) {
        warning(at.file, at.line,
                "this first action line holds ELSE in some case: when the rule fails, the "
                "action lines after it run as its alternative");
      }
      check_action_line(at, text.substr(1), &script);
      continue;
    }

    // Neither a condition nor an action line.
    std::string upper = upper_cased(text);
    // After a failed condition line ELSE counts in any case; at the end of
    // a fired rule's actions only in capitals, as stored.
    if (upper.find("ELSE") != std::string::npos) {
      bool plain_else = trimmed(upper) == "ELSE";
      bool ends_actions = i > 0 && reach.runs[static_cast<std::size_t>(i - 1)];
      if (after_condition) {
        if (!plain_else) {
          warning(at.file, at.line, "this line holds ELSE, so it is read as the rule's ELSE line");
        }
      } else if (ends_actions && text.find("ELSE") != std::string::npos) {
        if (plain_else) {
          error(at.file, at.line,
                "this ELSE never runs the lines after it: a failed rule looks for ELSE only on "
                "the line right after its condition line (when the rule fires, ELSE uses up the "
                "line after it)");
        } else {
          warning(at.file, at.line,
                  "this line holds ELSE and ends the actions above it: when that rule fires, the "
                  "line after it is used up");
        }
      } else if (plain_else) {
        error(at.file, at.line,
              "this ELSE never counts: ELSE counts only on the line right after a condition "
              "line");
      }
      continue;
    }
    std::string first_word = text.substr(0, text.find(' '));
    if (is_code_of(first_word)) {
      error(at.file, at.line,
            "this line is neither a condition, an action, ELSE nor the end of a rule: it starts "
            "with " +
                first_word + " but has no " + (is_action_code(first_word) ? "'*'" : "'?'") +
                " in front, so it does nothing");
    }
  }
}

void Checker::check_condition_line(const ScriptFile& script, int index) {
  const Where at{script.name, script.numbers[static_cast<std::size_t>(index)]};
  // The evaluator's view: an upper-case copy without line end, cut into
  // tokens at every '?', each stripped of trailing spaces.
  std::string copy = bare(upper_cased(script.line(index)));
  const std::string line = copy;
  while (copy.find('?') != std::string::npos) {
    copy.erase(0, copy.find('?') + 1);
    std::string token = copy.substr(0, copy.find('?'));
    std::size_t end = token.find_last_not_of(' ');
    token.resize(end == std::string::npos ? 0 : end + 1);
    check_condition_token(at, line, token);
  }
}

void Checker::check_condition_token(const Where& at, const std::string& line,
                                    const std::string& token) {
  if (token.empty()) {
    error(at.file, at.line,
          "a '?' with nothing after it is a condition that never holds: the rule never fires");
    return;
  }
  std::size_t space = token.find(' ');
  std::string word = token.substr(0, space);
  std::string rest = space == std::string::npos ? std::string() : token.substr(space + 1);
  if (word.empty()) {
    error(at.file, at.line,
          "a space right after '?' leaves the condition without a code: it never holds, so the "
          "rule never fires");
    return;
  }
  std::vector<ConditionCodeInfo> found;
  for (const ConditionCodeInfo& info : condition_catalogue()) {
    if (word.find(info.code) != std::string::npos) found.push_back(info);
  }
  if (found.empty()) {
    error(at.file, at.line,
          "unknown condition code " + word +
              ": the condition never holds, so the rule never "
              "fires");
    return;
  }
  if (found.size() > 1) {
    std::string codes;
    for (const ConditionCodeInfo& info : found) {
      codes += (codes.empty() ? "" : ", ") + std::string(info.code);
    }
    error(at.file, at.line,
          "the code word " + word + " holds several condition codes (" + codes +
              "): each is applied, and the rule fires only when exactly one of them holds");
  } else if (word != found[0].code) {
    warning(at.file, at.line,
            "the code word " + word + " is read as " + std::string(found[0].code));
  }

  if (count_quotes(token) % 2 == 1) {
    if (count_quotes(line) % 2 == 0) {
      error(at.file, at.line,
            "a '?' inside a quoted phrase ends the condition there; the phrase is cut");
    } else {
      error(at.file, at.line,
            "a double quote without its closing quote: the phrase reads as empty \"\"");
    }
  }

  auto first = [](const std::string& text) { return text.substr(0, text.find(' ')); };
  auto after_first = [](const std::string& text) {
    std::size_t s = text.find(' ');
    return s == std::string::npos ? std::string() : text.substr(s + 1);
  };
  for (const ConditionCodeInfo& info : found) {
    std::string code(info.code);
    if (code == "NOT" || code == "TFD") count_readers_.emplace(code, at);
    bool negated = code[0] == 'N';
    std::string outcome = negated ? "it always holds" : "it never holds";
    switch (info.arguments) {
      case ConditionArgumentForm::ItemName:
        name_item(at, rest, code, outcome);
        break;
      case ConditionArgumentForm::ItemAndLocation: {
        name_item(at, first(rest), code, outcome);
        std::string where = after_first(rest);
        break;
      }
      case ConditionArgumentForm::PersonAndLocation: {
        name_person(at, first(rest), code, outcome);
        std::string where = after_first(rest);
        if (where.find("USER") != std::string::npos) {
          error(at.file, at.line,
                code + " reads USER as room 0 for a person: persons are never carried");
        } else if (where != "ROOM" && where.find("ROOM") != std::string::npos) {
          error(at.file, at.line,
                code + " knows the player's room only as the word ROOM alone; " + where +
                    " reads as room " + std::to_string(parse_leading_int(where)));
        }
        break;
      }
      case ConditionArgumentForm::Person:
        name_person(at, first(rest), code, outcome);
        break;
      case ConditionArgumentForm::FlagAndNumber:
        name_flag(at, first(rest), code, outcome, false);
        break;
      case ConditionArgumentForm::Room: {
        int room = parse_leading_int(rest);
        if (!room_exists(room)) {
          warning(at.file, at.line,
                  "room " + std::to_string(room) + " has no room file " + room_file(room) +
                      ": the player is never there, so " + code + " " + std::to_string(room) +
                      (negated ? " always holds" : " never holds"));
        }
        break;
      }
      case ConditionArgumentForm::WeightOrItem:
        if (rest.empty() || rest[0] < '0' || rest[0] > '9') {
          name_item(at, rest, code, "its weight counts as 0");
        }
        break;
      case ConditionArgumentForm::Phrase: {
        std::string phrase(between_quotes(rest));
        std::string seen = normalize_line(engine_->words, phrase);
        if (trimmed(seen) != trimmed(phrase) && count_quotes(token) % 2 == 0) {
          std::string because =
              " typed lines reach the rules normalized, and this phrase is seen as " +
              in_quotes(trimmed(seen));
          if (code == "OWL") {
            error(at.file, at.line, "OWL " + in_quotes(phrase) + " never holds:" + because);
          } else {
            warning(at.file, at.line, code + " " + in_quotes(phrase) + ":" + because);
          }
        }
        break;
      }
      case ConditionArgumentForm::None:
      case ConditionArgumentForm::Number:
        break;
    }
  }
}

void Checker::name_item(const Where& at, const std::string& name, std::string_view code,
                        std::string_view outcome) {
  items_named_.emplace(name, at);
  if (loaded_items_ && !item_defined(name)) {
    error(at.file, at.line,
          std::string(code) + " names the item " + (name.empty() ? "\"\"" : name) +
              ", which Item.DAT does not define: " + std::string(outcome) +
              did_you_mean(name, names_of(engine_->items.records, engine_->items.item_count)));
  }
}

void Checker::name_person(const Where& at, const std::string& name, std::string_view code,
                          std::string_view outcome) {
  persons_named_.emplace(name, at);
  if (loaded_persons_ && !person_defined(name)) {
    error(
        at.file, at.line,
        std::string(code) + " names the person " + (name.empty() ? "\"\"" : name) +
            ", which Person.DAT does not define: " + std::string(outcome) +
            did_you_mean(name, names_of(engine_->persons.records, engine_->persons.person_count)));
  }
}

void Checker::name_flag(const Where& at, const std::string& name, std::string_view code,
                        std::string_view outcome, bool sets) {
  (sets ? flags_set_ : flags_tested_).emplace(name, at);
  if (loaded_flags_ && !flag_defined(name)) {
    error(at.file, at.line,
          std::string(code) + " names the flag " + (name.empty() ? "\"\"" : name) +
              ", which Puzzle.DAT does not define: " + std::string(outcome) +
              did_you_mean(name,
                           names_of(engine_->puzzles.records, engine_->puzzles.puzzle_flag_count)));
  }
}

// Which codes run_action carries out for a line: every code found, in
// catalogue order, until one that does not go on.
struct Performed {
  ActionCodeInfo info;
  std::size_t at;
};
std::vector<Performed> performed_codes(std::string_view text) {
  std::vector<Performed> done;
  for (const ActionCodeInfo& info : action_catalogue()) {
    std::size_t at = text.find(info.code);
    if (at == std::string_view::npos) continue;
    done.push_back(Performed{info, at});
    if (info.flow != ActionFlow::GoesOn) break;
  }
  return done;
}

void Checker::check_action_line(const Where& at, std::string text, const ScriptFile* script) {
  cut_line_end(text);
  std::vector<Performed> done = performed_codes(text);
  std::string first_word = text.substr(0, text.find(' '));
  if (done.empty()) {
    error(at.file, at.line,
          (is_code_of(first_word) || first_word.empty() ? std::string("no action code in this line")
                                                        : "unknown action code " + first_word) +
              ": the line does nothing");
    return;
  }
  const Performed& main = done.back();
  if (script != nullptr && main.info.code == std::string_view("INIT")) resets_count_ = true;
  std::string intended = is_action_code(first_word) ? first_word : std::string();
  if (intended.empty()) {
    for (const ActionCodeInfo& info : action_catalogue()) {
      if (first_word.find(info.code) != std::string::npos) {
        intended = std::string(info.code);
        warning(at.file, at.line, "the word " + first_word + " is read as " + intended);
        break;
      }
    }
  }
  if (intended.empty()) intended = std::string(main.info.code);

  // Codes found inside a text or inside a longer word: the author meant a
  // word, the engine finds a code.
  bool told_culprit = false;
  for (const Performed& p : done) {
    std::string code(p.info.code);
    bool in_text = inside_quotes(text, p.at);
    if (p.at == 0 || (word_around(text, p.at, code.size()) == code && !in_text)) continue;
    std::string where = "the word " + word_around(text, p.at, code.size());
    if (in_text) where += " of the text";
    std::string effect;
    switch (p.info.flow) {
      case ActionFlow::EndsGame:
        effect = "ends the game";
        if (code != intended) effect += " before the " + intended + " is carried out";
        break;
      case ActionFlow::GoesOn:
        effect = code == "MOR" ? "pauses for a key first" : "shows the information screen first";
        break;
      case ActionFlow::Returns:
      case ActionFlow::StopsTable:
        if (code == intended) continue;
        effect = "is carried out instead of the " + intended;
        break;
    }
    told_culprit = told_culprit || p.info.flow != ActionFlow::GoesOn;
    error(at.file, at.line,
          code + " in " + where + " " + effect +
              ": action codes are found anywhere in an action line; write such words in lower "
              "case");
  }
  // Codes written as words of their own, of which the one looked for first
  // wins: one line carries out one action.
  bool intended_done = std::any_of(done.begin(), done.end(),
                                   [&](const Performed& p) { return p.info.code == intended; });
  if (!intended_done && !told_culprit) {
    std::string culprit(main.info.code);
    error(at.file, at.line,
          main.info.flow == ActionFlow::EndsGame
              ? culprit + " ends the game before the " + intended +
                    " is carried out: one action line carries out one action"
              : culprit + " is carried out, and the " + intended +
                    " never is: one action line carries out one action");
  }
  if (main.info.code == std::string_view("PRI")) {
    std::size_t quote = text.find("QUOTE", main.at);
    if (quote != std::string::npos && inside_quotes(text, quote)) {
      std::string word = word_around(text, quote, 5);
      error(at.file, at.line,
            "QUOTE in " +
                (word == "QUOTE" ? std::string("the text") : "the word " + word + " of the text") +
                " makes PRI print the player's quoted words instead of this text");
    }
  }

  // The arguments of the code carried out, read as run_action reads them;
  // a code the author did not mean has none worth reading.
  if (main.at != 0 && (inside_quotes(text, main.at) ||
                       word_around(text, main.at, main.info.code.size()) != main.info.code)) {
    return;
  }
  const std::string code(main.info.code);
  std::size_t after_code = main.at + code.size();
  std::size_t space = text.find(' ', after_code);
  std::string remainder = space == std::string::npos ? std::string() : text.substr(space + 1);
  std::string word1(nth_word(remainder, 1));
  std::string word2(nth_word(remainder, 2));
  std::string quote_text(between_quotes(text, after_code));
  bool unclosed = text.find('"', after_code) != std::string::npos && count_quotes(text) % 2 == 1;
  const bool init = script == nullptr;
  const char* nothing = "the line changes nothing";

  switch (main.info.arguments) {
    case ActionArgumentForm::Text:
    case ActionArgumentForm::RoomName:
    case ActionArgumentForm::FileName:
    case ActionArgumentForm::ItemAndText:
      if (unclosed) {
        error(at.file, at.line,
              "a double quote without its closing quote: " + code + " reads the text as empty");
      }
      break;
    default:
      break;
  }

  switch (main.info.arguments) {
    case ActionArgumentForm::ItemAndText: {
      std::string text_of = std::string(between_quotes(
          text, space == std::string::npos ? text.size() : space + 1 + word1.size()));
      if (has_lower_case(word1)) {
        error(at.file, at.line,
              "CID compares the item name as written: " + word1 +
                  " matches no item, since item keys are upper case");
      } else if (!init) {
        name_item(at, word1, code, nothing);
      }
      if (text_of.size() > 100) {
        error(at.file, at.line, "the description is longer than 100 characters; it is cut");
      }
      break;
    }
    case ActionArgumentForm::FlagAndValue:
      if (!init) name_flag(at, upper_cased(word1), code, nothing, true);
      if (word2.find("RAND") == std::string::npos && !starts_with_number(word2)) {
        warning(at.file, at.line,
                "SET reads no number after the flag name: the flag becomes " +
                    std::to_string(parse_leading_int(word2)));
      }
      break;
    case ActionArgumentForm::FlagName:
      if (!init) name_flag(at, upper_cased(remainder), code, nothing, true);
      break;
    case ActionArgumentForm::RoomName:
      if (quote_text.size() > 29) {
        error(at.file, at.line, "the room name is longer than 29 characters; it is cut");
      }
      break;
    case ActionArgumentForm::Room: {
      int room = parse_leading_int(remainder);
      if (!starts_with_number(remainder)) {
        error(at.file, at.line, "UUL reads no room number: the player goes to room 0");
      }
      if (init) break;
      leads_to_[script->room].insert(room);
      if (!room_exists(room)) {
        std::optional<std::string> what = world_.kind_of_entry(room_file(room));
        error(at.file, at.line,
              "UUL leads to room " + std::to_string(room) + ", whose file " + room_file(room) +
                  (what ? " is " + *what + ", not a file" : std::string(" is missing")) +
                  ": the game waits for the alternate disk there");
      }
      break;
    }
    case ActionArgumentForm::StatusWord:
      if (remainder != "ALIVE" && upper_cased(remainder).find("ALIVE") != std::string::npos) {
        warning(at.file, at.line,
                "UUS makes the player alive only when the rest of the line is ALIVE exactly; " +
                    in_quotes(remainder) + " makes the player not alive");
      }
      break;
    case ActionArgumentForm::ItemAndStatus:
    case ActionArgumentForm::Item:
    case ActionArgumentForm::ItemAndLocation:
      if (!init) name_item(at, upper_cased(word1), code, nothing);
      break;
    case ActionArgumentForm::PersonAndLocation:
    case ActionArgumentForm::PersonAndStatus:
      if (!init) name_person(at, upper_cased(word1), code, nothing);
      if (main.info.arguments == ActionArgumentForm::PersonAndStatus && word2 != "ALIVE" &&
          upper_cased(word2) == "ALIVE") {
        warning(at.file, at.line,
                "UTS makes a person alive only for the word ALIVE in capitals; " + word2 +
                    " makes the person not alive");
      }
      break;
    case ActionArgumentForm::Label:
      if (!init) check_goto(at, word1, script);
      break;
    case ActionArgumentForm::FileName:
      if (!unclosed) {
        if (!world_.exists(quote_text)) {
          error(at.file, at.line,
                "DIS names the text file " + in_quotes(quote_text) +
                    ", which is not in the world folder: nothing is shown");
        } else {
          text_pages_.emplace(upper_cased(quote_text), at);
        }
      }
      break;
    case ActionArgumentForm::Number:
      if (!starts_with_number(remainder)) {
        warning(at.file, at.line, "INP reads no number: it adds 0 points");
      }
      break;
    case ActionArgumentForm::Text:
    case ActionArgumentForm::None:
      break;
  }

  if (init) {
    switch (main.info.arguments) {
      case ActionArgumentForm::ItemAndText:
      case ActionArgumentForm::FlagAndValue:
      case ActionArgumentForm::FlagName:
      case ActionArgumentForm::ItemAndStatus:
      case ActionArgumentForm::Item:
      case ActionArgumentForm::ItemAndLocation:
      case ActionArgumentForm::PersonAndLocation:
      case ActionArgumentForm::PersonAndStatus:
      case ActionArgumentForm::Label:
        warning(at.file, at.line,
                code +
                    " changes nothing here: Init.DAT runs before the flags, items, persons "
                    "and scripts are loaded");
        break;
      case ActionArgumentForm::Room:
      case ActionArgumentForm::Number:
        warning(at.file, at.line,
                code +
                    " is undone: the game sets the room and the points after Init.DAT has "
                    "run");
        break;
      default:
        if (code == "INS") {
          warning(at.file, at.line,
                  "INS is undone: the game sets the insanity after Init.DAT has run");
        }
        break;
    }
  }
}

void Checker::check_goto(const Where& at, std::string_view label, const ScriptFile* script) {
  std::string mark = std::string(label) + ":";
  auto holds = [&](const ScriptFile& file) {
    for (int i = 0; i < file.count(); ++i) {
      if (file.line(i).find(mark) != std::string::npos) return true;
    }
    return false;
  };
  bool in_own = holds(*script);
  bool in_general = script != general_.get() && holds(*general_);
  if (script == general_.get()) {
    if (in_own) return;
    bool in_a_room =
        std::any_of(rooms_.begin(), rooms_.end(),
                    [&](const std::unique_ptr<ScriptFile>& room) { return holds(*room); });
    if (in_a_room) {
      warning(at.file, at.line,
              "GOTO " + std::string(label) +
                  " finds its label only in a room file: the line number found there is applied "
                  "to GP.DAT");
      return;
    }
  } else if (in_general) {
    warning(at.file, at.line,
            "GOTO " + std::string(label) +
                " finds its label in GP.DAT, whose line wins: that line number is applied to this "
                "room's table");
    return;
  } else if (in_own) {
    return;
  }
  error(at.file, at.line,
        "GOTO " + std::string(label) + ": no line holds the label " + mark +
            ", so the cursor does not move");
}

void Checker::check_init_script() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::InitScript);
  for (const WorldLine& line : world_.lines(row.name, row.read_size)) {
    if (line.is_piece) error(row.name, line.number, long_line_message(row));
    std::string text = bare(line.text);
    if (text.empty()) continue;
    // Init.DAT hands the whole line to run_action, leading '*' and all.
    check_action_line(Where{std::string(row.name), line.number},
                      text[0] == '*' ? text.substr(1) : text, nullptr);
  }
}

void Checker::check_text_pages() {
  const DataFileEntry& row = catalogue_entry(DataFileKind::TextPage);
  for (const auto& [name, at] : text_pages_) {
    (void)at;
    check_long_lines(world_.name_in_folder(name), row.read_size,
                     "the rest is typed as a garbled line of its own");
  }
}

// ---------------------------------------------------------------------------
// The world as a whole

void Checker::check_references() {
  if (loaded_flags_) {
    const std::string file(catalogue_entry(DataFileKind::PuzzleFlags).name);
    std::set<std::string> told;
    for (std::int16_t i = 0;
         i < engine_->puzzles.puzzle_flag_count && static_cast<std::size_t>(i) < flag_lines_.size();
         ++i) {
      std::string name(field_text(engine_->puzzles.records[i].name));
      int number = flag_lines_[static_cast<std::size_t>(i)].number;
      if (name.empty() || !told.insert(name).second) continue;
      bool set = flags_set_.count(name) > 0, tested = flags_tested_.count(name) > 0;
      if (!set && !tested) {
        warning(file, number, "the flag " + name + " is never used by a rule");
      } else if (!set) {
        warning(file, number, "the flag " + name + " is tested but no rule sets it: it stays 0");
      } else if (!tested) {
        warning(file, number, "the flag " + name + " is set but no rule tests it");
      }
    }
  }
  if (loaded_items_) {
    const std::string file(catalogue_entry(DataFileKind::Items).name);
    for (std::int16_t i = 0;
         i < engine_->items.item_count && static_cast<std::size_t>(i) < item_lines_.size(); ++i) {
      const ItemRecord& item = engine_->items.records[i];
      std::string name(field_text(item.name));
      int number = item_lines_[static_cast<std::size_t>(i)].number;
      bool met = item.location == USER_LOCATION || room_exists(item.location);
      if (items_named_.count(name) == 0 && !met) {
        warning(file, number,
                "the item " + name + " is never named by a rule and lies in room " +
                    std::to_string(item.location) +
                    ", which has no room file: the player never "
                    "meets it");
      }
    }
  }
  if (loaded_persons_) {
    const std::string file(catalogue_entry(DataFileKind::Persons).name);
    for (std::int16_t i = 0;
         i < engine_->persons.person_count && static_cast<std::size_t>(i) < person_lines_.size();
         ++i) {
      const PersonRecord& person = engine_->persons.records[i];
      std::string name(field_text(person.name));
      bool appears = false;
      for (std::int16_t s = 0; s < person.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
           ++s) {
        std::int16_t room = person.stops[static_cast<std::size_t>(s)].room;
        if (room == RAND_ROOM || room_exists(room)) appears = true;
      }
      if (persons_named_.count(name) == 0 && !appears) {
        warning(file, person_lines_[static_cast<std::size_t>(i)].number,
                "the person " + name +
                    " is never named by a rule and no stop leads to a room the player can enter");
      }
    }
  }
}

void Checker::check_fired_count() {
  if (resets_count_) return;
  for (const auto& [code, at] : count_readers_) {
    warning(at.file, at.line,
            code == "NOT"
                ? "NOT holds only while no rule has fired since the last INIT, and no script has "
                  "an INIT: once a rule has fired, NOT never holds again"
                : "TFD prints its quip only while no rule has fired since the last INIT, and no "
                  "script has an INIT: once a rule has fired, it never prints again");
  }
}

void Checker::check_rooms() {
  // Rooms the start room leads to, by the rules of each room and of GP.DAT.
  std::set<int> reached = {START_ROOM};
  std::vector<int> todo = {START_ROOM};
  while (!todo.empty()) {
    int room = todo.back();
    todo.pop_back();
    for (int source : {room, -1}) {
      for (int next : leads_to_[source]) {
        if (reached.insert(next).second) todo.push_back(next);
      }
    }
  }
  for (const auto& script : rooms_) {
    if (reached.count(script->room) > 0) continue;
    bool named = std::any_of(leads_to_.begin(), leads_to_.end(), [&](const auto& entry) {
      return entry.second.count(script->room) > 0;
    });
    warning(script->name, 0,
            named ? "no rule leads to this room from the start room: its UUL " +
                        std::to_string(script->room) + " are only in rooms the player never reaches"
                  : "no rule leads to this room: no UUL " + std::to_string(script->room) +
                        " in any script");
  }
}

Report Checker::run() {
  check_files();
  load_world();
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
  check_references();
  check_rooms();
  check_fired_count();

  // File order: the catalogue's files, then the rooms by number, then the
  // rest by name; the world as a whole first.
  auto rank = [&](const std::string& file) {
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
  std::stable_sort(report_.diagnostics.begin(), report_.diagnostics.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) {
                     auto ra = rank(a.file), rb = rank(b.file);
                     if (ra != rb) return ra < rb;
                     return a.line < b.line;
                   });
  return std::move(report_);
}

}  // namespace

std::size_t Report::errors() const {
  return static_cast<std::size_t>(
      std::count_if(diagnostics.begin(), diagnostics.end(),
                    [](const Diagnostic& d) { return d.severity == Severity::Error; }));
}

std::size_t Report::warnings() const { return diagnostics.size() - errors(); }

Report check_world(tools::WorldFolder& world) { return Checker(world).run(); }

std::string format_diagnostic(const Diagnostic& d, const std::filesystem::path& folder) {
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
