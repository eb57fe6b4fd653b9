// The four display strings of Color.DAT, written unchanged at fixed points.
#pragma once

#include <string>

namespace kadrune {

struct Engine;

inline constexpr std::size_t SCREEN_COLOR_LENGTH = 9;

struct ScreenColors {
  std::string status;     // before the header line
  std::string highlight;  // before prompts and pause markers
  std::string input;      // while the player types
  std::string normal;     // ordinary text
};

// Reads Color.DAT when it exists; without it all four strings stay empty.
void load_screen_colors(Engine& engine);

}  // namespace kadrune
