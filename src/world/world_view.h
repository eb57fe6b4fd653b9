// What the world's commands and the persons' steps are handed: the tables
// they read and change, and the screen they print on. The engine hands over
// these parts of itself, and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/console.h"

namespace kadrune {

class DueStops;
struct GameState;
struct ItemTable;
struct PersonTable;

// The game's text on its way to the console, each byte counted towards
// the most a turn may print.
struct TextOut {
  Console& console;
  std::size_t& printed;

  void print(std::string_view text) const {
    printed += text.size();
    console.write(text);
  }
};

struct WorldView {
  GameState& state;
  ItemTable& items;
  PersonTable& persons;
  std::int16_t room_total;
  TextOut out;
  // Where the persons' timetables have their stops.
  DueStops& due_stops;

  void print(std::string_view text) const { out.print(text); }
};

}  // namespace kadrune
