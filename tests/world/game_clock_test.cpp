#include "world/game_clock.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

GameState at(int day, int hour, int minute) {
  GameState s;
  s.day = static_cast<std::int16_t>(day);
  s.hour = static_cast<std::int16_t>(hour);
  s.minute = static_cast<std::int16_t>(minute);
  return s;
}

TEST(GameClock, TimeText) {
  struct Case {
    GameState state;
    const char* text;
  };
  const Case cases[] = {
      {at(0, 5, 26), "Monday,  5:26 Am"},    {at(0, 0, 0), "Monday, 12:00 Am"},
      {at(1, 12, 0), "Tuesday, 12:00 Pm"},   {at(2, 13, 4), "Wednesday,  1:04 Pm"},
      {at(3, 23, 58), "Thursday, 11:58 Pm"}, {at(4, 11, 58), "Friday, 11:58 Am"},
      {at(5, 9, 8), "Saturday,  9:08 Am"},   {at(6, 9, 8), "Sunday,  9:08 Am"},
      {at(7, 9, 8), "Monday,  9:08 Am"},     {at(-1, 9, 8), "Sunday,  9:08 Am"},
      // A restored game may hold any hour and minute.
      {at(0, -3, -4), "Monday, -3:-4 Am"},   {at(0, 112, 75), "Monday, 100:75 Pm"},
      {at(0, 12, 10), "Monday, 12:10 Pm"},   {at(0, -12, 9), "Monday, -12:09 Am"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_game_time(c.state), c.text);
}

TEST(GameClock, TickCarriesIntoHourAndDay) {
  struct Case {
    GameState before;
    GameState after;
  };
  const Case cases[] = {
      {at(0, 5, 24), at(0, 5, 26)}, {at(0, 5, 58), at(0, 6, 0)},  {at(0, 11, 58), at(0, 12, 0)},
      {at(0, 23, 58), at(1, 0, 0)}, {at(5, 23, 58), at(6, 0, 0)},
  };
  for (const Case& c : cases) {
    GameState s = c.before;
    clock_tick(s);
    EXPECT_EQ(s.encode(), c.after.encode()) << format_game_time(c.before);
  }
}

// A restored game may hold an odd minute: the clock carries only at 60, so
// from an odd minute it ticks on past the hour and never carries, and an
// hour of 24 or more carries only when it is exactly 24.
TEST(GameClock, TicksOnFromAnOddMinute) {
  GameState s = at(0, 5, 57);
  const int minutes[] = {59, 61, 63};
  for (int minute : minutes) {
    clock_tick(s);
    EXPECT_EQ(s.encode(), at(0, 5, minute).encode());
  }
  for (int i = 0; i < 40; ++i) clock_tick(s);
  EXPECT_EQ(s.encode(), at(0, 5, 143).encode());
  EXPECT_EQ(format_game_time(s), "Monday,  5:143 Am");
  GameState late = at(2, 24, 9);
  clock_tick(late);
  EXPECT_EQ(late.encode(), at(3, 0, 11).encode());
  GameState later = at(2, 25, 58);
  clock_tick(later);
  EXPECT_EQ(later.encode(), at(2, 26, 0).encode());
}

}  // namespace
}  // namespace kadrune
