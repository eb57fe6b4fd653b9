#include "shell/builtin_commands.h"

#include <string_view>

#include "engine.h"
#include "script/script_table.h"
#include "shell/debug_commands.h"
#include "shell/save_game.h"
#include "text/ascii.h"
#include "world/game_clock.h"
#include "world/item_commands.h"
#include "world/persons.h"

namespace kadrune {

namespace {

bool holds(const Engine& e, std::string_view word) {
  return e.input_line.find(word) != std::string::npos;
}

void give_move_back(Engine& e) { e.state.moves = static_cast<std::int16_t>(e.state.moves - 1); }

void jive_on(Engine& e) {
  e.print("Jive on!\n");
  e.jive_mode = true;
  e.handled = 1;
}

void jive_off(Engine& e) {
  e.print("Jive Off!\n");
  e.jive_mode = false;
  e.handled = 1;
}

void wait_command(Engine& e) {
  for (int i = 0; i < 4; ++i) {
    advance_persons(e);
    clock_tick(e.state);
  }
  e.print("Time passes...\n");
  e.handled = 1;
}

// The scripts see an empty line as TIME; the line stays unhandled.
void empty_line(Engine& e) {
  e.print("Time passes...\n");
  e.input_line = "TIME";
}

void debug_command(Engine& e, void (*command)(Engine&)) {
  command(e);
  e.handled = 1;
}

void get_line(Engine& e) { e.handled = get_command(e, e.input_line); }

void drop_line(Engine& e) {
  drop_command(e, e.input_line);
  e.handled = 1;
}

void look_at_line(Engine& e) { e.handled = look_at_item(e, e.input_line); }

void save_command(Engine& e) {
  give_move_back(e);
  save_game(e);
  e.handled = 1;
}

// The room's file is loaded again and its entry rules run, whether or not
// the saved game could be read.
void restore_command(Engine& e) {
  give_move_back(e);
  restore_game(e);
  enter_current_room(e);
  e.handled = 1;
}

void inventory_line(Engine& e) {
  give_move_back(e);
  inventory_command(e);
  e.handled = 1;
}

void info_command(Engine& e) {
  give_move_back(e);
  show_information(e);
  e.handled = 1;
}

void quit_command(Engine& e) {
  e.print("Type [Y]es to quit, [N]o to contine.\n>");
  std::string answer = upper_cased(e.read_answer());
  if (!answer.empty() && answer[0] == 'Y') {
    e.print("\nBye!\n");
    throw GameOver{0};
  }
  e.handled = 1;
}

struct BuiltinCommand {
  const char* name;
  bool (*matches)(const Engine&);
  void (*run)(Engine&);
};

// In the order they are tried. "Part of the line" rows look for their word
// anywhere in the line (WAIT also matches AWAIT); whole-line rows need the
// line to be exactly the word.
const BuiltinCommand BUILTIN_COMMANDS[] = {
    {"JIVE ON", [](const Engine& e) { return holds(e, "JIVE") && holds(e, "ON"); }, jive_on},
    {"JIVE OFF", [](const Engine& e) { return holds(e, "JIVE") && holds(e, "OFF"); }, jive_off},
    {"BDCCR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDCCR"); },
     [](Engine& e) { debug_command(e, debug_change_room); }},
    {"BDBTTR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDBTTR"); },
     [](Engine& e) { debug_command(e, debug_bring_person); }},
    {"BDDCR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDDCR"); },
     [](Engine& e) { debug_command(e, debug_list_room_script); }},
    {"BDDGP", [](const Engine& e) { return e.debug_enabled && holds(e, "BDDGP"); },
     [](Engine& e) { debug_command(e, debug_list_general_script); }},
    {"BDGITU", [](const Engine& e) { return e.debug_enabled && holds(e, "BDGITU"); },
     [](Engine& e) { debug_command(e, debug_give_item); }},
    {"WAIT", [](const Engine& e) { return holds(e, "WAIT"); }, wait_command},
    {"", [](const Engine& e) { return e.input_line.empty(); }, empty_line},
    {"GET", [](const Engine& e) { return holds(e, "GET"); }, get_line},
    {"DROP", [](const Engine& e) { return holds(e, "DROP"); }, drop_line},
    {"LOOK", [](const Engine& e) { return holds(e, "LOOK") && item_named(e, e.input_line) == 1; },
     look_at_line},
    {"SAVE", [](const Engine& e) { return e.input_line == "SAVE"; }, save_command},
    {"RESTORE", [](const Engine& e) { return e.input_line == "RESTORE"; }, restore_command},
    {"INFO", [](const Engine& e) { return e.input_line == "INFO"; }, info_command},
    {"INVENTORY",
     [](const Engine& e) { return e.input_line == "INVENTORY" || e.input_line == "I"; },
     inventory_line},
    {"QUIT", [](const Engine& e) { return e.input_line == "QUIT"; }, quit_command},
};

}  // namespace

void try_builtin_commands(Engine& engine) {
  engine.handled = 0;
  for (const BuiltinCommand& command : BUILTIN_COMMANDS) {
    if (command.matches(engine)) command.run(engine);
  }
}

}  // namespace kadrune
