// Start-up and the turn loop: the engine's control flow.
#pragma once

#include <string>
#include <string_view>

namespace kadrune {

struct Engine;
struct GameState;

// What the engine shows before it reads a typed command, in two parts that
// are shown in colours of their own: the status, a blank line and then the
// room's name and the time, and the mark '>' on the line after it.
struct CommandPrompt {
  std::string status;
  std::string_view mark;
  std::string text() const { return status + std::string(mark); }
};
CommandPrompt command_prompt(std::string_view room_name, std::string_view time_text);
CommandPrompt command_prompt(const GameState& state);

// Loads the world and shows the first room.
void start_up(Engine& engine);
// One turn: persons step, the clock ticks, a line is obtained, normalized and
// handed to the built-in commands and then to the rules.
void play_turn(Engine& engine);
// The whole game: start-up, then turns until the game ends. Returns the exit
// code: 0 when the game ended, 1 when a data file it needs is missing.
int run_game(Engine& engine);

}  // namespace kadrune
