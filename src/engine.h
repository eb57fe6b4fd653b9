// The engine's whole state, in one object that every subsystem is handed.
//
// Map of the engine, by folder, each built only on those before it:
//   platform/   console (terminal, scripted), line editor, terminal modes,
//               transcript, data folder, saved-game files, display strings,
//               the Outcome of an operation, storage mapped at once
//   text/       ASCII helpers, input normalization, jive filter
//   datafiles/  catalogue of data files, scrambled line format, line reader,
//               data-line loop, word-list and colour files, text pages, the
//               byte format of a saved game
//   world/      game state record, clock and information screen, items,
//               item commands, persons, room presence listing
//   script/     script tables, room entry, rule evaluation and the index of
//               a table's condition lines, conditions, actions, puzzle flags
//   engine.h    this state, handed to every subsystem
//   shell/      start-up and turn loop, built-in and debug commands, save
//               and restore, settings, the program's entry point
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "datafiles/scramble.h"
#include "platform/console.h"
#include "platform/data_directory.h"
#include "platform/save_files.h"
#include "platform/screen_colors.h"
#include "script/puzzle_flags.h"
#include "script/rule_index.h"
#include "script/rule_observer.h"
#include "script/script_table.h"
#include "text/normalize.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

// The ways a game ends unwind to the turn loop as this exception: a
// confirmed QUIT, an action that ends the game, the end of input.
struct GameOver {
  int exit_code = 0;
};

// A data file the game cannot run without is missing or unreadable.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct EngineOptions {
  ScrambleKey key;
  // The first command-line argument, as given.
  std::optional<std::string> pass_phrase;
  std::uint16_t debug_digest = 0;
  // The data folder is read as plain sources, scrambled on the way in.
  bool plain_sources = false;
};

// What the rules may do for one typed line, whatever a world's scripts say,
// so that a command always ends soon and prints a bounded amount. Steps are
// counted as the rules work: one for every script line taken and every
// condition tested, one more for every record of the item, person or flag
// table a condition or an action searches, one for every script line a GOTO
// searches for its label, and for a DIS 40 to open its page and one for
// every line it reads. The bytes printed for the line count too. When either
// runs out, the rules stop for the rest of the typed line: the author is
// told where, the player sees nothing of the stop. Start-up's script and
// the first room's rules have a budget each.
struct CommandBudget {
  static constexpr long STEPS = 100000;
  static constexpr std::size_t OUTPUT_BYTES = 65536;
  static constexpr long PAGE_OPENING_STEPS = 40;

  long steps = 0;
  std::size_t printed = 0;
  // The rules were stopped; they do nothing more until the next command.
  bool stopped = false;

  bool spent() const { return steps > STEPS || printed > OUTPUT_BYTES; }
  // Takes n more steps; false when the budget is spent, and from then on.
  bool take(long n) {
    if (spent()) return false;
    steps += n;
    return !spent();
  }
};

// An answer line holds at most 29 characters.
inline constexpr std::size_t MAX_ANSWER_LENGTH = 29;

struct Engine {
  Engine(Console& console_, DataDirectory& data_, SaveFiles& saves_, EngineOptions options_ = {})
      : console(console_), data(data_), saves(saves_), options(std::move(options_)) {}

  // The seams to the outside: the player's screen and keyboard, the data
  // folder, and where saved games are kept.
  Console& console;
  DataDirectory& data;
  SaveFiles& saves;
  EngineOptions options;

  GameState state;
  std::int16_t room_total = 0;
  ItemTable items;
  PersonTable persons;
  PuzzleTable puzzles;
  ScreenColors colors;
  WordTables words;
  ScriptTable room_script;
  ScriptTable general_script;

  // Turn buffers: each holds at most MAX_LINE_LENGTH characters.
  std::string input_line;
  std::string pending_input;
  std::string quoted_text;
  std::string room_file_name;

  // One bit for every room number a 16-bit room can hold, so that a room
  // outside the usual 0..199 is remembered like any other.
  std::bitset<65536> visited_rooms;
  std::int16_t handled = 0;
  bool debug_enabled = false;
  bool jive_mode = false;
  std::string default_save_name;
  // The notes written to the author so far (the first few thousand): each
  // is written once a game.
  std::set<std::string> warnings_given;
  CommandBudget budget;

  // Rule evaluation.
  std::int16_t line_cursor = 0;
  std::int16_t fired_rules = 0;
  std::int16_t rand_accumulator = 0;
  // Told of every rule line that fires; none in the game.
  RuleObserver* rule_observer = nullptr;
  // The condition lines of room_script and general_script, for the scan.
  RuleIndex room_rules;
  RuleIndex general_rules;

  void print(std::string_view text) {
    budget.printed += text.size();
    console.write(text);
  }
  // A display string, or the erasure of a pause marker: bytes for the
  // terminal, not text.
  void print_control(std::string_view bytes) {
    budget.printed += bytes.size();
    console.write_control(bytes);
  }
  // A note for the author, on the console's warning channel; the same note
  // is written only the first time, however often its cause comes back.
  void warn(const std::string& note) {
    if (warnings_given.count(note) != 0) return;
    if (warnings_given.size() < 4096) warnings_given.insert(note);
    console.warn(note);
  }
  // A fresh budget for the rules of the next command.
  void start_command() { budget = CommandBudget{}; }
  // The end of input wherever the game waits for a line or a key ends the
  // game cleanly, on a fresh line and in the normal colours.
  [[noreturn]] void end_of_input() {
    print_control(colors.normal);
    print("\n");
    throw GameOver{0};
  }
  // A line typed at the prompt, held as the game's 80-byte buffers hold it:
  // a text that ends at its first NUL and keeps at most MAX_LINE_LENGTH
  // characters. None at the end of input.
  std::optional<std::string> read_command() {
    return as_typed_text(console.read_command(MAX_LINE_LENGTH));
  }
  // An answer to a question (the QUIT confirmation, the save dialogue, the
  // debug prompts): one line, of which an 80-byte answer buffer keeps 29
  // characters. The end of input ends the game.
  std::string read_answer() {
    std::optional<std::string> answer = as_typed_text(console.read_line(MAX_ANSWER_LENGTH));
    if (!answer) end_of_input();
    return *answer;
  }
  // A line as the game's buffers hold it: the text up to its first NUL.
  static std::optional<std::string> as_typed_text(std::optional<std::string> line) {
    if (line) line->resize(std::min(line->find('\0'), line->size()));
    return line;
  }
  bool visited(std::int16_t room) const { return visited_rooms[static_cast<std::uint16_t>(room)]; }
  void mark_visited(std::int16_t room) { visited_rooms.set(static_cast<std::uint16_t>(room)); }
};

}  // namespace kadrune
