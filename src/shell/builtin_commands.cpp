#include "shell/builtin_commands.h"

#include <string_view>

#include "engine.h"
#include "shell/game_clock.h"
#include "world/persons.h"

namespace kadrune {

namespace {

// An answer line (the QUIT confirmation, the debug prompts) holds at most 29
// characters; the rest of a longer one is not used.
constexpr std::size_t MAX_ANSWER_LENGTH = 29;

bool holds(const Engine& e, std::string_view word) {
  return e.input_line.find(word) != std::string::npos;
}

void give_move_back(Engine& e) {
  e.state.moves = static_cast<std::int16_t>(e.state.moves - 1);
}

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

void info_command(Engine& e) {
  give_move_back(e);
  show_information(e);
  e.handled = 1;
}

void quit_command(Engine& e) {
  e.print("Type [Y]es to quit, [N]o to contine.\n>");
  std::optional<std::string> answer = e.console.read_line();
  if (!answer) e.end_of_input();
  answer->resize(std::min(answer->size(), MAX_ANSWER_LENGTH));
  char first = answer->empty() ? '\0' : (*answer)[0];
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  if (first == 'Y') {
    e.print("\nBye!\n");
    throw GameOver{0};
  }
  e.handled = 1;
}

// Rows whose command is not in the engine yet: the line goes on untouched.
void not_yet(Engine&) {}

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
    {"BDCCR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDCCR"); }, not_yet},
    {"BDBTTR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDBTTR"); }, not_yet},
    {"BDDCR", [](const Engine& e) { return e.debug_enabled && holds(e, "BDDCR"); }, not_yet},
    {"BDDGP", [](const Engine& e) { return e.debug_enabled && holds(e, "BDDGP"); }, not_yet},
    {"BDGITU", [](const Engine& e) { return e.debug_enabled && holds(e, "BDGITU"); }, not_yet},
    {"WAIT", [](const Engine& e) { return holds(e, "WAIT"); }, wait_command},
    {"", [](const Engine& e) { return e.input_line.empty(); }, empty_line},
    {"GET", [](const Engine& e) { return holds(e, "GET"); }, not_yet},
    {"DROP", [](const Engine& e) { return holds(e, "DROP"); }, not_yet},
    {"LOOK", [](const Engine& e) { return holds(e, "LOOK"); }, not_yet},
    {"SAVE", [](const Engine& e) { return e.input_line == "SAVE"; }, not_yet},
    {"RESTORE", [](const Engine& e) { return e.input_line == "RESTORE"; }, not_yet},
    {"INFO", [](const Engine& e) { return e.input_line == "INFO"; }, info_command},
    {"INVENTORY", [](const Engine& e) { return e.input_line == "INVENTORY" || e.input_line == "I"; },
     not_yet},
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
