#include "shell/builtin_commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine.h"
#include "script/catalogue_rows.h"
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
void info_line(Engine& e) { show_information(e); }
void inventory_line(Engine& e) { inventory_command(e); }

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

struct BuiltinCommand {
  BuiltinCommandInfo info;
  void (*run)(Engine&);
};

using Match = BuiltinMatch;

// In the order they are tried.
// clang-format off
constexpr BuiltinCommand BUILTIN_COMMANDS[] = {
    // words            match              debug  move back  handled  item
    {{"JIVE ON",       Match::Anywhere,   false, false,     true,    false}, jive_on},
    {{"JIVE OFF",      Match::Anywhere,   false, false,     true,    false}, jive_off},
    {{"BDCCR",         Match::Anywhere,   true,  false,     true,    false}, debug_change_room},
    {{"BDBTTR",        Match::Anywhere,   true,  false,     true,    false}, debug_bring_person},
    {{"BDDCR",         Match::Anywhere,   true,  false,     true,    false}, debug_list_room_script},
    {{"BDDGP",         Match::Anywhere,   true,  false,     true,    false}, debug_list_general_script},
    {{"BDGITU",        Match::Anywhere,   true,  false,     true,    false}, debug_give_item},
    {{"WAIT",          Match::Anywhere,   false, false,     true,    false}, wait_command},
    {{"",              Match::EmptyLine,  false, false,     false,   false}, empty_line},
    {{"GET",           Match::Anywhere,   false, false,     false,   true},  get_line},
    {{"DROP",          Match::Anywhere,   false, false,     true,    true},  drop_line},
    {{"LOOK",          Match::ItemNamed,  false, false,     false,   true},  look_at_line},
    {{"SAVE",          Match::WholeLine,  false, true,      true,    false}, save_game},
    {{"RESTORE",       Match::WholeLine,  false, true,      true,    false}, restore_command},
    {{"INFO",          Match::WholeLine,  false, true,      true,    false}, info_line},
    {{"INVENTORY I",   Match::WholeLine,  false, true,      true,    false}, inventory_line},
    {{"QUIT",          Match::WholeLine,  false, false,     true,    false}, quit_command},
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

bool matches(const Engine& e, const BuiltinCommandInfo& row) {
  if (row.debug_only && !e.debug_enabled) return false;
  if (!builtin_words_hold(row, e.input_line)) return false;
  return row.match != Match::ItemNamed || item_named(e.items, e.input_line) == 1;
}

void apply(Engine& e, const BuiltinCommand& command) {
  if (command.info.gives_move_back) e.state.moves = static_cast<std::int16_t>(e.state.moves - 1);
  command.run(e);
  if (command.info.marks_handled) e.handled = 1;
}

}  // namespace

std::span<const BuiltinCommandInfo> builtin_command_catalogue() {
  static constexpr auto infos = infos_of(BUILTIN_COMMANDS);
  return infos;
}

bool builtin_words_hold(const BuiltinCommandInfo& row, std::string_view line) {
  switch (row.match) {
    case Match::Anywhere:
    case Match::ItemNamed:
      return holds_every_word(line, row.words);
    case Match::WholeLine:
      return is_one_of(line, row.words);
    case Match::EmptyLine:
      return line.empty();
  }
  return false;
}

void try_builtin_commands(Engine& engine) {
  engine.handled = 0;
  for (const BuiltinCommand& command : BUILTIN_COMMANDS) {
    if (matches(engine, command.info)) apply(engine, command);
  }
}

}  // namespace kadrune
