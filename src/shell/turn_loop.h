// Start-up and the turn loop: the engine's control flow.
#pragma once

namespace kadrune {

struct Engine;

// Loads the world and shows the first room.
void start_up(Engine& engine);
// One turn: persons step, the clock ticks, a line is obtained, normalized and
// handed to the built-in commands and then to the rules.
void play_turn(Engine& engine);
// The whole game: start-up, then turns until the game ends. Returns the exit
// code: 0 when the game ended, 1 when a data file it needs is missing.
int run_game(Engine& engine);

}  // namespace kadrune
