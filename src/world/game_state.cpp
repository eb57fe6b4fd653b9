/*
 * Converts the player's record to and from its saved image, changes single fields of it, and reads
 * the number of rooms. encode and decode each list the nine integers by hand, and both lists must
 * keep the same order, or a restored game would have its fields exchanged.
 */
#include "world/game_state.h"

#include <cstring>

#include "datafiles/data_loading.h"
#include "datafiles/line_fields.h"
#include "world/text_field.h"

namespace kadrune {

std::array<unsigned char, GAME_STATE_SIZE> GameState::encode() const {
  std::array<unsigned char, GAME_STATE_SIZE> image{};
  const std::int16_t fields[] = {room,   carried_weight, alive,    day,  hour,
                                 minute, points,         insanity, moves};
  // Field i lies at byte 2 * i, so the last one, moves, fills bytes 16 and 17 and the room name
  // starts at 18; 18 + 30 gives the 48 bytes.
  for (std::size_t i = 0; i < 9; ++i) put_int16(&image[2 * i], fields[i]);
  std::memcpy(&image[18], room_name.data(), ROOM_NAME_SIZE);
  return image;
}

GameState GameState::decode(const std::array<unsigned char, GAME_STATE_SIZE>& image) {
  GameState s;
  std::int16_t* fields[] = {&s.room,   &s.carried_weight, &s.alive,    &s.day,  &s.hour,
                            &s.minute, &s.points,         &s.insanity, &s.moves};
  for (std::size_t i = 0; i < 9; ++i) *fields[i] = get_int16(&image[2 * i]);
  std::memcpy(s.room_name.data(), &image[18], ROOM_NAME_SIZE);
  return s;
}

std::string_view GameState::room_name_text() const { return field_text(room_name); }

void GameState::set_room_name(std::string_view text) { store_text(room_name, text); }

void set_user_room(GameState& state, std::int16_t room) { state.room = room; }

// The sum is made as an int and cast back, so 32767 is followed by -32768.
void add_insanity(GameState& state) {
  state.insanity = static_cast<std::int16_t>(state.insanity + 1);
}

void set_user_status(GameState& state, std::string_view word) {
  state.alive = word == "ALIVE" ? 1 : 0;
}

std::int16_t load_room_total(const LoadContext& context) {
  constexpr const DataFileEntry& file_info = catalogue_entry(DataFileKind::RoomTotal);
  DataFile file = open_required_data_file(context, file_info.name);
  // One read and no end-of-file test: the line counts even without a line
  // end, and an empty file leaves the buffer empty.
  std::array<char, file_info.read_size> buffer{};
  read_text_line(file, buffer);
  // The line has to be descrambled before the number is parsed from it.
  descramble_line(buffer.data(), context.key);
  const std::int16_t room_total = parse_leading_int(buffer.data());
  // The value is reported but not replaced, so the number returned can be 0 or negative.
  if (room_total < 1) {
    report_data_fault(context, file_info.name, 1,
                      "the number of rooms is not 1 or more; persons cannot "
                      "walk to a random room");
  }
  return room_total;
}

}  // namespace kadrune
