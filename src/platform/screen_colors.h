// The four display strings the game writes unchanged at fixed points: the
// terminal interprets them (colours, as a rule).
#pragma once

#include <string>

namespace kadrune {

inline constexpr std::size_t SCREEN_COLOR_LENGTH = 9;

struct ScreenColors {
  std::string status;     // before the header line
  std::string highlight;  // before prompts and pause markers
  std::string input;      // while the player types
  std::string normal;     // ordinary text
};

}  // namespace kadrune
