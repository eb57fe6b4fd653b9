/*
 * Pins the byte image of a GameState and the setters around it. Most tests fill a state, then
 * compare its encoded bytes or the values read back, with the integers checked as 16-bit values,
 * low byte first. The last test needs no state: it checks how parse_leading_int takes a number
 * from the start of a text.
 */
#include "world/game_state.h"

#include <gtest/gtest.h>

#include "datafiles/line_fields.h"

namespace kadrune {
namespace {

TEST(GameState, OpeningImageByteForByte) {
  GameState s;
  s.room = 27;
  s.hour = 5;
  s.minute = 24;
  std::array<unsigned char, GAME_STATE_SIZE> expected{};
  expected[0] = 0x1B;
  expected[8] = 0x05;
  expected[10] = 0x18;
  // The whole image is compared, so the fields left unset must encode as zero bytes too.
  EXPECT_EQ(s.encode(), expected);
}

TEST(GameState, ImageRoundTripKeepsBytesBehindTheName) {
  GameState s;
  s.room = -2;
  s.carried_weight = 0x1234;
  s.moves = 32767;
  s.points = -300;
  s.set_room_name("A long hall with many doors");
  // "Hut" and its NUL cover four bytes; from the fifth on the longer name still shows, as "ng h".
  s.set_room_name("Hut");
  auto image = s.encode();
  EXPECT_EQ(image[0], 0xFE);
  EXPECT_EQ(image[1], 0xFF);
  EXPECT_EQ(image[2], 0x34);
  EXPECT_EQ(image[3], 0x12);
  // strcpy-like: "Hut", its NUL, then what the longer name left.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[18]), 8), std::string("Hut\0ng h", 8));
  GameState back = GameState::decode(image);
  EXPECT_EQ(back.encode(), image);
  EXPECT_EQ(back.room_name_text(), "Hut");
}

TEST(GameState, RoomNameIsCutTo29Characters) {
  GameState s;
  s.set_room_name(std::string(40, 'x'));
  EXPECT_EQ(s.room_name_text(), std::string(29, 'x'));
  // A decoded image without any NUL still reads within its 30 bytes.
  std::array<unsigned char, GAME_STATE_SIZE> image;
  image.fill('y');
  EXPECT_EQ(GameState::decode(image).room_name_text(), std::string(30, 'y'));
}

TEST(GameState, UserStatusAndInsanity) {
  const std::pair<const char*, int> cases[] = {
      {"ALIVE", 1}, {"alive", 0}, {"ALIVE NOW", 0}, {"", 0}, {"ALIVE ", 0}};
  for (const auto& [word, alive] : cases) {
    GameState s;
    // 7 is neither answer, so a 0 afterwards proves that the call wrote it.
    s.alive = 7;
    set_user_status(s, word);
    EXPECT_EQ(s.alive, alive) << word;
  }
  GameState s;
  add_insanity(s);
  EXPECT_EQ(s.insanity, 1);
  set_user_room(s, 12);
  EXPECT_EQ(s.room, 12);
}

TEST(ParseLeadingInt, ReadsLikeTheDataFormats) {
  const std::pair<const char*, int> cases[] = {
      {"120\n", 120},
      {"  42x", 42},
      {"-7", -7},
      {"+5", 5},
      {"", 0},
      {"abc", 0},
      {"- 3", 0},
      {"\t9", 9},
      {"65537", 1},
      // Only the low 16 bits are kept, however long the run of digits.
      {"99999999999999999999", -1}};
  // 65537 is 0x10001, whose low 16 bits are 1; twenty nines leave 0xFFFF there, which reads as -1.
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_leading_int(text), value) << text;
}

}  // namespace
}  // namespace kadrune
