// Color.DAT: the four display strings, read at start-up.
#pragma once

namespace kadrune {

struct Engine;

// Reads Color.DAT when it exists; without it all four strings stay empty.
void load_screen_colors(Engine& engine);

}  // namespace kadrune
