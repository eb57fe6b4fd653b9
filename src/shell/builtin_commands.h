// The commands the engine answers itself, before the scripts see the line.
#pragma once

namespace kadrune {

struct Engine;

// Tries every built-in command on the normalized input_line, each test made
// whatever the earlier ones found, and sets engine.handled.
void try_builtin_commands(Engine& engine);

}  // namespace kadrune
