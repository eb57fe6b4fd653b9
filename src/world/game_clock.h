// The game clock, its time text and the information screen.
#pragma once

#include <string>

#include "world/game_state.h"

namespace kadrune {

struct WorldView;

// Two minutes on, carrying into the hour and the day.
void clock_tick(GameState& state);
// "Monday,  5:26 Am": the day, the hour right-aligned in two places on a
// 12-hour dial, the minute in two digits.
std::string format_game_time(const GameState& state);
void show_information(const WorldView& world);

}  // namespace kadrune
