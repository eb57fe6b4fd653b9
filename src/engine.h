// The engine's whole state, in one object that the script and the shell
// are handed. The layers below them are handed only the parts they work
// with: a loader its loading context (datafiles/load_context.h), the
// world's commands a view of its tables (world/world_view.h).
//
// Map of the engine, by folder, each built only on those before it:
//   platform/   console (terminal, scripted), line editor, terminal modes,
//               transcript, data folder, saved-game files, the user's
//               state folder, display strings, the notes to the author, the
//               Outcome of an operation, storage mapped at once
//   text/       ASCII helpers, input normalization, jive filter
//   datafiles/  catalogue of data files, the loading context, scrambled
//               line format, line reader, data-line loop, word-list and
//               colour files, the reading of text pages, the byte format of
//               a saved game
//   world/      game state record, clock and information screen, items,
//               item commands, persons and the index of their stops, room
//               presence listing, rooms seen, the view of the world's
//               tables, the mark of the fields a move leaves alone
//   script/     script tables, room entry, rule evaluation and the index of
//               a table's condition lines, conditions, actions, puzzle
//               flags, text pages typed with their pauses
//   engine.h    this state, handed to the script and the shell
//   shell/      start-up and turn loop, built-in and debug commands, save
//               and restore, the image of a game in progress, the
//               backslash commands and undo, the autosave, settings, the
//               program's entry point
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "datafiles/data_loading.h"
#include "datafiles/scramble.h"
#include "platform/console.h"
#include "platform/data_directory.h"
#include "platform/save_files.h"
#include "platform/screen_colors.h"
#include "platform/warning_sink.h"
#include "script/label_search.h"
#include "script/puzzle_flags.h"
#include "script/recent_rooms.h"
#include "script/rule_index.h"
#include "script/rule_observer.h"
#include "script/script_table.h"
#include "text/normalize.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"
#include "world/rooms_seen.h"
#include "world/world_view.h"

namespace kadrune {

// The ways a game ends unwind to the turn loop as this exception: a
// confirmed QUIT, an action that ends the game, the end of input.
struct GameOver {
  int exit_code = 0;
  // The game itself came to its end (a confirmed QUIT, DIE, STOP), rather
  // than the player's input or the program.
  bool finished = false;
};

// What the rules may do in one turn, whatever a world's scripts say, so
// that a turn always ends soon and prints a bounded amount. Steps are
// counted as the rules work, each piece of work weighted by what it costs
// at most, so that the budget bounds the time a turn takes: a script line
// taken is one step, the plain step the budget is sized in. The bytes
// printed count too, as a guard against a source of text without end. When
// either runs out, the rules stop for the rest of the turn: the author is
// told where, the player sees nothing of the stop. Every turn of a comma
// queue has a budget of its own; start-up's script and the first room's
// rules have one each.
struct CommandBudget {
  static constexpr long STEPS = 10000000;
  static constexpr std::size_t OUTPUT_BYTES = std::size_t{16} << 20;

  // The weights, one place for the scan that takes lines one by one and for
  // the strides that pass over them.
  static constexpr long LINE_STEPS = 1;    // a script line taken
  static constexpr long TOKEN_STEPS = 1;   // a condition token tested
  static constexpr long CODE_STEPS = 1;    // a condition or action code applied
  static constexpr long RECORD_STEPS = 1;  // each record or script line a code searches
  // DIS: a page opened, found or not (a look in the data folder and a few
  // system calls), and each read of its lines.
  static constexpr long PAGE_OPENING_STEPS = 1000;
  static constexpr long PAGE_LINE_STEPS = 4;
  // Each byte of a text the jive filter rewrites (PRI, DIS in jive mode).
  static constexpr long JIVE_BYTE_STEPS = 16;

  long steps = 0;
  std::size_t printed = 0;
  // The rules were stopped; they do nothing more until the next turn.
  bool stopped = false;
  // The steps this budget holds: STEPS, unless the engine was given another.
  long limit = STEPS;

  bool spent() const { return steps > limit || printed > OUTPUT_BYTES; }
  // Takes n more steps; false when the budget is spent, and from then on.
  bool take(long n) {
    if (spent()) return false;
    steps += n;
    return !spent();
  }
};

struct EngineOptions {
  ScrambleKey key;
  // The first command-line argument, as given.
  std::optional<std::string> pass_phrase;
  std::uint16_t debug_digest = 0;
  // The steps of a turn's budget (CommandBudget::STEPS); the fuzzers give
  // less, since what they seek is any stop, not a long one.
  long turn_steps = CommandBudget::STEPS;
  // The data folder is read as plain sources, scrambled on the way in.
  bool plain_sources = false;
};

// How many records of each table may be other than blank: a saved game
// holds every slot of its tables, and a restore puts back the records past
// the counts as well. Past a table's count and past this, every record is
// blank, as the tables start; nothing but a restore writes there.
struct RecordsKept {
  std::int16_t items = 0;
  std::int16_t persons = 0;
  std::int16_t flags = 0;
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
  // Which stops of the persons' timetables fall when, worked out from them.
  DueStops due_stops;
  PuzzleTable puzzles;
  RecordsKept records_kept;
  ScreenColors colors;
  WordTables words;
  // The lines of the room left last, for a room entered again. They trade
  // their room with room_script's, and so outlive it.
  RecentRooms recent_rooms;
  ScriptTable room_script;
  ScriptTable general_script;

  // Turn buffers: each holds at most MAX_LINE_LENGTH characters.
  std::string input_line;
  std::string pending_input;
  std::string quoted_text;
  std::string room_file_name;

  RoomsSeen visited_rooms;
  std::int16_t handled = 0;
  bool debug_enabled = false;
  bool jive_mode = false;
  std::string default_save_name;
  // The notes to the author: each is written once a game.
  WarningSink warnings{console};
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
  // Where GOTO found its labels in the two tables.
  LabelSearch labels;

  void print(std::string_view text) { text_out().print(text); }
  // A display string, or the erasure of a pause marker: bytes for the
  // terminal, not text.
  void print_control(std::string_view bytes) {
    budget.printed += bytes.size();
    console.write_control(bytes);
  }
  // A note for the author, on the console's warning channel; the same note
  // is written only the first time, however often its cause comes back.
  void warn(const std::string& note) { warnings.warn(note); }
  // The notes may all be written again: for a tool that plays many games
  // from one engine, each as if it were the first.
  void forget_warnings() { warnings.forget(); }
  // What a loader is handed: the data folder, the key and the notes to the
  // author, and nothing else of the engine. Both views are taken without a
  // cast, so that the script and the shell hand over `engine` itself.
  operator LoadContext() { return {data, options.key, warnings, options.plain_sources}; }
  // What the world's commands and the persons' steps are handed: its tables
  // and the screen, and nothing else of the engine.
  operator WorldView() { return {state, items, persons, room_total, text_out(), due_stops}; }
  // The game's text to the console, counted in the turn's budget.
  TextOut text_out() { return {console, budget.printed}; }
  // A fresh budget for the rules of the next turn.
  void start_command() {
    budget = CommandBudget{};
    budget.limit = options.turn_steps;
  }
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
  bool visited(std::int16_t room) const { return visited_rooms.seen(room); }
  void mark_visited(std::int16_t room) { visited_rooms.mark(room); }
};

}  // namespace kadrune
