#include "world/game_clock.h"

#include <string>

#include "world/world_view.h"

namespace kadrune {

namespace {

// The week has a seventh day so that a game running past Saturday goes on
// with Sunday and then starts the week again.
constexpr const char* DAY_NAMES[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                     "Friday", "Saturday", "Sunday"};

const char* day_name(std::int16_t day) {
  int index = day % 7;
  if (index < 0) index += 7;
  return DAY_NAMES[index];
}

}  // namespace

void clock_tick(GameState& state) {
  state.minute = static_cast<std::int16_t>(state.minute + 2);
  if (state.minute == 60) {
    state.minute = 0;
    state.hour = static_cast<std::int16_t>(state.hour + 1);
  }
  if (state.hour == 24) {
    state.hour = 0;
    state.day = static_cast<std::int16_t>(state.day + 1);
  }
}

std::string format_game_time(const GameState& state) {
  int hour = state.hour;
  const char* half = " Am";
  if (hour >= 12) {
    hour -= 12;
    half = " Pm";
  }
  if (hour == 0) hour = 12;
  // As "%s, %2d:%02d%s" gives it: a number of one digit is padded to two,
  // by a space for the hour and by a 0 for the minute; any other number,
  // a negative one included, is already two or more characters wide.
  auto two_wide = [](std::string& out, int number, char pad) {
    if (number >= 0 && number <= 9) {
      out += pad;
      out += static_cast<char>('0' + number);
    } else {
      out += std::to_string(number);
    }
  };
  std::string text(day_name(state.day));
  text += ", ";
  two_wide(text, hour, ' ');
  text += ':';
  two_wide(text, state.minute, '0');
  text += half;
  return text;
}

void show_information(const WorldView& world) {
  const GameState& s = world.state;
  std::string text = "\nKadrune Information:\n";
  text += "Current Time..... : " + format_game_time(s) + "\n";
  text += "Total Moves...... : " + std::to_string(s.moves + 1) + "\n";
  text += "Current Room..... : " + std::string(s.room_name_text()) + "\n";
  text += "Total Points..... : " + std::to_string(s.points) + "\n";
  text += "Current Insanity. : " + std::to_string(s.insanity) + "\n";
  world.print(text);
}

}  // namespace kadrune
