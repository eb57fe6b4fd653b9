// The checker's private parts: one Checker holds the engine that loaded the
// world and what the checks learn on the way. Its checks live in one file
// each: check.cpp (the files, the engine's loaders and the report's root
// causes), check_tables.cpp, check_scripts.cpp, check_actions.cpp and
// check_world.cpp; check_text.h has the helpers they share.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check.h"
#include "check_text.h"
#include "world_facts.h"
#include "engine.h"
#include "platform/console.h"
#include "platform/save_files.h"
#include "script/actions.h"
#include "script/script_table.h"
#include "world/text_field.h"
#include "world_folder.h"

namespace kadrune::check {

using tools::WorldFolder;
using tools::WorldLine;

// What an action that names nothing the world defines does.
inline constexpr const char* NOTHING_CHANGES = "the line changes nothing";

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

class Checker {
 public:
  explicit Checker(WorldFolder& world, WorldFacts* facts = nullptr)
      : world_(world),
        facts_(facts),
        saves_(world.folder()),
        engine_(std::make_unique<Engine>(console_, world, saves_, options_for(world))) {}

  Report run();

 private:
  static EngineOptions options_for(const WorldFolder& world) {
    EngineOptions options;
    options.key = world.key();
    return options;
  }

  // Adds a diagnostic once; one that follows from a long line reported
  // already is counted there instead. Returns its index, or none.
  std::optional<std::size_t> add(std::string_view file, int line, Severity severity,
                                 std::string message);
  std::optional<std::size_t> root_error(std::string_view file, int line, std::string message) {
    return add(file, line, Severity::Error, std::move(message));
  }
  // A fault that follows from the root: counted there, not listed.
  void follows_from(std::size_t root, const Where& at, std::string_view message) {
    followers_[root].insert(at.file + ':' + std::to_string(at.line) + ':' + std::string(message));
  }
  // Says at each root cause how many faults follow from it.
  void tell_followers();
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
  void check_bytes();
  // A warning when the text is wider than the terminal.
  void check_width(const Where& at, std::string_view text, std::string_view what);
  void check_long_lines(std::string_view name, std::size_t read_size, std::string_view rest);
  void check_items();
  void check_persons();
  void check_flags();
  // A key that holds a tab is a root cause: the rules that name the part
  // before it follow from it.
  // Returns whether it does.
  bool check_key(const Where& at, std::string_view key, std::map<std::string, std::size_t>& broken);
  void check_word_lists();
  void check_script(ScriptFile& script);
  Reach reach_of(const ScriptFile& script);
  void check_hiding_rule(const ScriptFile& script, const Reach& reach);
  void error_unless_from_piece(const ScriptFile& script, int i, const std::string& message);
  void check_condition_line(const ScriptFile& script, int index);
  void check_condition_token(const Where& at, const std::string& line, const std::string& token);
  void check_action_line(const Where& at, std::string text, const ScriptFile* script);

  // The arguments of the action code a line carries out, read as
  // run_action reads them.
  struct ActionArguments {
    Where at;
    std::string text, code;
    std::size_t after_code = 0, space = 0;
    std::string remainder, word1, word2, quote_text;
    bool unclosed = false;
    const ScriptFile* script = nullptr;  // none for Init.DAT
    bool init() const { return script == nullptr; }
  };
  // What a code run from Init.DAT does: Init.DAT runs before the tables are
  // loaded, and the game sets the room, the points and the insanity after it.
  enum class InInit { Harmless, ChangesNothing, Undone };
  // The checks of one of the catalogue's argument forms.
  struct ArgumentRule {
    ActionArgumentForm form;
    bool quoted;  // the arguments hold a quoted text
    InInit in_init;
    void (Checker::*check)(const ActionArguments&);
  };
  static const ArgumentRule& argument_rule(ActionArgumentForm form);
  void check_label(const ActionArguments& a);
  void check_item_and_text(const ActionArguments& a);
  void check_flag_and_value(const ActionArguments& a);
  void check_flag_name(const ActionArguments& a);
  void check_points(const ActionArguments& a);
  void check_room_name(const ActionArguments& a);
  void check_room(const ActionArguments& a);
  void check_status_word(const ActionArguments& a);
  void check_item_word(const ActionArguments& a);
  void check_person_word(const ActionArguments& a);
  void check_text(const ActionArguments& a);
  void check_file_name(const ActionArguments& a);
  void check_init_script();
  void check_goto(const Where& at, std::string_view label, const ScriptFile* script);
  void check_text_pages();
  void check_references();
  void check_needed_items();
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
  // "UIL reads no location after the item: it goes to room 0; the form is
  // UIL ITEM ROOM, USER or a room number"
  void form_error(const Where& at, std::string_view code, std::string_view missing,
                  std::string_view effect, std::string_view form);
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

  // Tells the facts, when they are asked for, of a rule that names
  // something.
  void note_use(NameKind kind, const std::string& name, std::string_view code, const Where& at) {
    if (facts_ != nullptr) {
      facts_->uses.push_back(
          NameUse{kind, name, std::string(code), is_action_code(code), Place{at.file, at.line}});
    }
  }
  void note_scripts();

  WorldFolder& world_;
  WorldFacts* facts_;
  ScriptedConsole console_;
  DiskSaveFiles saves_;  // never written: the checker plays no game
  std::unique_ptr<Engine> engine_;
  Report report_;
  std::set<std::string> seen_;
  // Root causes: the long lines (file and line), keys that hold a tab and
  // flag names that hold a space (by the name rules use), each with the
  // index of its diagnostic; the faults that follow from each root (by
  // diagnostic index), and the name its followers use (empty for a long
  // line).
  std::map<std::pair<std::string, int>, std::size_t> long_lines_;
  std::map<std::string, std::size_t> broken_items_, broken_persons_, broken_flags_;
  std::map<std::size_t, std::set<std::string>> followers_;
  std::map<std::size_t, std::string> follower_kind_;
  std::size_t warnings_taken_ = 0;

  bool loaded_items_ = false, loaded_persons_ = false, loaded_flags_ = false;
  std::unique_ptr<ScriptFile> general_;
  std::vector<std::unique_ptr<ScriptFile>> rooms_;
  std::vector<WorldLine> item_lines_, person_lines_, flag_lines_;

  std::map<std::string, Where> items_named_, persons_named_, flags_set_, flags_tested_;
  // The conditions that test an item (where: the location word of TIL and
  // NIL, empty for TIS and EWL), and the items a script moves or changes.
  struct ItemTest {
    Where at;
    std::string code, where;
  };
  std::map<std::string, std::vector<ItemTest>> item_tests_;
  std::set<std::string> items_changed_;
  std::map<int, std::set<int>> leads_to_;  // room -> rooms its UULs lead to; -1: GP.DAT
  std::map<std::string, Where> text_pages_;
  // Uses of the conditions that read the fired-rule count, and whether any
  // script resets it.
  std::map<std::string, Where> count_readers_;
  bool resets_count_ = false;
};

}  // namespace kadrune::check
