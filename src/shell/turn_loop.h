// Start-up and the turn loop: the engine's control flow.
#pragma once

#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace kadrune {

struct Engine;
class GameKeeper;
class ProgramCommands;
struct GameState;

// What the program offers beside the game.
struct PlayOptions {
  // A whole line typed at the prompt that begins with a backslash is the
  // program's (shell/program_commands.h); off, it goes to the game.
  bool backslash_commands = true;
  // The engine holds a game resumed at its prompt (resume_game): it goes on
  // at that prompt instead of a new game's start.
  bool resumed = false;
  // Where the game is kept at every prompt (the autosave file, the browser's
  // storage), and removed when the game comes to its end; none: nowhere.
  GameKeeper* keeper = nullptr;
};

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
// Loads the world as start_up does, but runs neither its start-up script
// nor a room's rules and shows nothing: the game is then the one the image
// holds, an image taken at a prompt, and goes on at that prompt. An image
// that is not whole, or that this world's tables cannot hold, changes
// nothing and is told as the failure.
Status resume_game(Engine& engine, std::string_view image);
// One turn: persons step, the clock ticks, a line is obtained, normalized and
// handed to the built-in commands and then to the rules. With the program's
// commands, a line typed at the prompt may be one of them instead; with an
// keeper, the game is handed to it at the prompt.
void play_turn(Engine& engine, ProgramCommands* program = nullptr, GameKeeper* keeper = nullptr);
// Puts the engine back as a new one is and starts the game, as a new start
// of the program would: the world's files are read again.
void start_anew(Engine& engine);
// The whole game: start-up (or the game resumed, from its prompt), then
// turns until the game ends. Returns the exit code: 0 when the game ended, 1
// when a data file it needs is missing.
int run_game(Engine& engine, const PlayOptions& options = {});

}  // namespace kadrune
