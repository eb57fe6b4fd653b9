#include "shell/builtin_commands.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "engine.h"
#include "script/room_entry.h"
#include "script/script_table.h"
#include "shell/debug_commands.h"
#include "shell/save_game.h"
#include "text/ascii.h"
#include "world/game_clock.h"
#include "world/item_commands.h"
#include "world/persons.h"

namespace kadrune {

namespace {

void jive_on(Engine& e) {
  e.print("Jive on!\n");
  e.jive_mode = true;
}

void jive_off(Engine& e) {
  e.print("Jive Off!\n");
  e.jive_mode = false;
}

// The turn has made one person step and one clock tick already.
void wait_command(Engine& e) {
  for (int i = 0; i < 4; ++i) {
    advance_persons(e);
    clock_tick(e.state);
  }
  e.print("Time passes...\n");
}

// The later rows and the scripts see an empty line as TIME.
void empty_line(Engine& e) {
  e.print("Time passes...\n");
  e.input_line = "TIME";
}

// GET and LOOK at an item leave the line to the scripts when they did
// nothing with it, whatever an earlier row of the same line decided.
void get_line(Engine& e) { e.handled = get_command(e, e.input_line); }
void look_at_line(Engine& e) { e.handled = look_at_item(e, e.input_line); }

void drop_line(Engine& e) { drop_command(e, e.input_line); }

// The room's file is loaded again and its entry rules run, whether or not
// the saved game could be read.
void restore_command(Engine& e) {
  restore_game(e);
  enter_current_room(e);
}

// Any answer but one beginning with Y goes back to the game.
void quit_command(Engine& e) {
  e.print("Type [Y]es to quit, [N]o to contine.\n>");
  std::string answer = upper_cased(e.read_answer());
  if (!answer.empty() && answer[0] == 'Y') {
    e.print("\nBye!\n");
    throw GameOver{0, true};
  }
}

// How a row's words are looked for in the line.
enum class Match {
  Anywhere,   // every word occurs in the line, inside longer words too
  WholeLine,  // the line is exactly one of the words
  ItemNamed,  // as Anywhere, and the text after the first blank names an item
  EmptyLine,
};

struct BuiltinCommand {
  const char* words;  // separated by blanks
  Match match;
  bool debug_only;       // answers only when the pass phrase unlocked it
  bool gives_move_back;  // takes one off the moves before it acts
  bool marks_handled;    // sets handled to 1 after it acted
  void (*run)(Engine&);
};

// In the order they are tried; every row whose test holds runs, so one line
// can set off several of them.
// clang-format off
const BuiltinCommand BUILTIN_COMMANDS[] = {
    // words          match              debug  move back  handled
    {"JIVE ON",       Match::Anywhere,   false, false,     true,  jive_on},
    {"JIVE OFF",      Match::Anywhere,   false, false,     true,  jive_off},
    {"BDCCR",         Match::Anywhere,   true,  false,     true,  debug_change_room},
    {"BDBTTR",        Match::Anywhere,   true,  false,     true,  debug_bring_person},
    {"BDDCR",         Match::Anywhere,   true,  false,     true,  debug_list_room_script},
    {"BDDGP",         Match::Anywhere,   true,  false,     true,  debug_list_general_script},
    {"BDGITU",        Match::Anywhere,   true,  false,     true,  debug_give_item},
    {"WAIT",          Match::Anywhere,   false, false,     true,  wait_command},
    {"",              Match::EmptyLine,  false, false,     false, empty_line},
    {"GET",           Match::Anywhere,   false, false,     false, get_line},
    {"DROP",          Match::Anywhere,   false, false,     true,  drop_line},
    {"LOOK",          Match::ItemNamed,  false, false,     false, look_at_line},
    {"SAVE",          Match::WholeLine,  false, true,      true,  save_game},
    {"RESTORE",       Match::WholeLine,  false, true,      true,  restore_command},
    {"INFO",          Match::WholeLine,  false, true,      true,  show_information},
    {"INVENTORY I",   Match::WholeLine,  false, true,      true,  inventory_command},
    {"QUIT",          Match::WholeLine,  false, false,     true,  quit_command},
};
// clang-format on

// The first blank-separated word of `words`, which loses it.
std::string_view next_word(std::string_view& words) {
  std::size_t blank = words.find(' ');
  std::string_view word = words.substr(0, blank);
  words.remove_prefix(blank == std::string_view::npos ? words.size() : blank + 1);
  return word;
}

bool holds_every_word(std::string_view line, std::string_view words) {
  while (!words.empty()) {
    if (line.find(next_word(words)) == std::string_view::npos) return false;
  }
  return true;
}

bool is_one_of(std::string_view line, std::string_view words) {
  while (!words.empty()) {
    if (line == next_word(words)) return true;
  }
  return false;
}

bool matches(const Engine& e, const BuiltinCommand& command) {
  if (command.debug_only && !e.debug_enabled) return false;
  const std::string& line = e.input_line;
  switch (command.match) {
    case Match::Anywhere:
      return holds_every_word(line, command.words);
    case Match::WholeLine:
      return is_one_of(line, command.words);
    case Match::ItemNamed:
      return holds_every_word(line, command.words) && item_named(e, line) == 1;
    case Match::EmptyLine:
      return line.empty();
  }
  return false;
}

void apply(Engine& e, const BuiltinCommand& command) {
  if (command.gives_move_back) e.state.moves = static_cast<std::int16_t>(e.state.moves - 1);
  command.run(e);
  if (command.marks_handled) e.handled = 1;
}

}  // namespace

void try_builtin_commands(Engine& engine) {
  engine.handled = 0;
  for (const BuiltinCommand& command : BUILTIN_COMMANDS) {
    if (matches(engine, command)) apply(engine, command);
  }
}

}  // namespace kadrune
