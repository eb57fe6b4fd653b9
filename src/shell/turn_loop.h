// Start-up and the turn loop: the engine's control flow.
#pragma once

#include <string>
#include <string_view>

namespace kadrune {

struct Engine;
class Autosave;
class ProgramCommands;

// What the program offers beside the game.
struct PlayOptions {
  // A whole line typed at the prompt that begins with a backslash is the
  // program's (shell/program_commands.h); off, it goes to the game.
  bool backslash_commands = true;
  // Where the game is kept after every move, and removed when it comes to
  // its end; none: nowhere.
  Autosave* autosave = nullptr;
  // The image of a game to go on with (shell/play_image.h) instead of a
  // new one; none: the game starts.
  const std::string* resumed = nullptr;
};

// Loads the world and shows the first room.
void start_up(Engine& engine);
// Loads what of the world no game changes and puts the game back as the
// image holds it, as it stood at its prompt; shows nothing of the game.
// An image that is not whole is a StartupError.
void resume_game(Engine& engine, std::string_view image);
// One turn: persons step, the clock ticks, a line is obtained, normalized and
// handed to the built-in commands and then to the rules. With the program's
// commands, a line typed at the prompt may be one of them instead; with an
// autosave, the game is kept there at the prompt when it changed.
void play_turn(Engine& engine, ProgramCommands* program = nullptr, Autosave* autosave = nullptr);
// Puts the engine back as a new one is and starts the game, as a new start
// of the program would: the world's files are read again.
void start_anew(Engine& engine);
// The whole game: start-up (or the resumed game), then turns until the game
// ends. Returns the exit code: 0 when the game ended, 1 when a data file it
// needs is missing.
int run_game(Engine& engine, const PlayOptions& options = {});

}  // namespace kadrune
