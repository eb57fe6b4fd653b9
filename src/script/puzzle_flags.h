// The scripts' named flags.
#pragma once

namespace kadrune {

struct Engine;

// Puzzle.DAT must be there; its flags are not kept by the engine yet.
void load_puzzle_flags(Engine& engine);

}  // namespace kadrune
