// The player's state record and the number of rooms.
//
// The record is a file format as well as the engine's state: a save set
// stores its 48-byte image, nine little-endian 16-bit integers followed by
// the 30-byte room name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kadrune {

inline constexpr std::int16_t USER_LOCATION = 1000;
// The room every game starts in.
inline constexpr std::int16_t FIRST_ROOM = 27;
inline constexpr std::size_t GAME_STATE_SIZE = 48;
inline constexpr std::size_t ROOM_NAME_SIZE = 30;

struct GameState {
  std::int16_t room = 0;
  std::int16_t carried_weight = 0;
  std::int16_t alive = 0;
  std::int16_t day = 0;
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t points = 0;
  std::int16_t insanity = 0;
  std::int16_t moves = 0;
  // NUL-terminated; the bytes behind the NUL are kept as they lie, since
  // they are part of the saved image.
  std::array<char, ROOM_NAME_SIZE> room_name{};

  std::array<unsigned char, GAME_STATE_SIZE> encode() const;
  static GameState decode(const std::array<unsigned char, GAME_STATE_SIZE>& image);

  // The room name up to its NUL (all 30 bytes when a restored image has none).
  std::string_view room_name_text() const;
  // Copies text as strcpy would, cut to 29 characters so the NUL fits.
  void set_room_name(std::string_view text);
};

void set_user_room(GameState& state, std::int16_t room);
void add_insanity(GameState& state);
// Alive exactly when the word is "ALIVE", the whole text, case-sensitive.
void set_user_status(GameState& state, std::string_view word);

}  // namespace kadrune

namespace kadrune {
struct LoadContext;
// The number of rooms, from the first line of Total.DAT.
std::int16_t load_room_total(const LoadContext& context);
}  // namespace kadrune
