// The image of a game in progress: everything the engine holds of a game
// between two typed lines, as bytes, and back. It is what undo keeps, what
// the solver's snapshots are, and what a file can hold whole; SAVE and
// RESTORE use the part of it that a save set holds.
//
// Between two typed lines nothing is pending: the turn buffers are empty
// and the next line gets a fresh budget, so neither is in the image. The
// word tables, the colours and the general rules come from the data files
// at start-up and never change; the room's rules are named by their file
// and its stamp, and read again on restore when the engine does not hold
// them. The author's notes are no part of the game.
//
// The layout, every number a little-endian 16-bit integer:
//
//   SIGNATURE_AT   8 bytes "KADRUNE" and the layout's version, 1
//   STATE_AT       the game state record as a save set holds it (48 bytes)
//   COUNTS_AT      the counts of a save set, in its order: flags, items,
//                  persons, and the number of rooms
//   KEPT_AT        how many item, person and flag records the image holds:
//                  those in use, and any past the count that a restored
//                  saved game put there and that are not blank
//   FIRED_AT       the fired-rule counter
//   RANDOM_AT      the random accumulator
//   JIVE_AT        1 when the jive filter is on, else 0
//   SAVE_NAME_AT   the default save name, 30 bytes, NUL-padded
//   RULES_FILE_AT  the room file whose rules are loaded, 30 bytes,
//                  NUL-padded; empty before the first room
//   RULES_STAMPED_AT  1 when the stamp that follows is known, else 0
//   RULES_STAMP_AT the file's stamp when its rules were read: device,
//                  inode, size, seconds and nanoseconds of its last change,
//                  eight bytes each
//   ROOMS_SEEN_AT  the marks of rooms 0 to 255, a bit a room: room r is
//                  bit r % 8 of byte r / 8
//   FAR_ROOMS_AT   how many other rooms are marked (as unsigned numbers,
//                  256 to 65535)
//   RECORDS_AT     the item records kept, then the person records, then the
//                  flag records, each as a save set holds it; then the
//                  other rooms seen, in ascending order
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/outcome.h"
#include "script/puzzle_flags.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

struct Engine;

struct PlayImageLayout {
  static constexpr std::size_t SIGNATURE_AT = 0;
  static constexpr std::size_t SIGNATURE_SIZE = 8;
  static constexpr std::size_t STATE_AT = SIGNATURE_AT + SIGNATURE_SIZE;
  static constexpr std::size_t COUNTS_AT = STATE_AT + GAME_STATE_SIZE;
  static constexpr std::size_t KEPT_AT = COUNTS_AT + 8;
  static constexpr std::size_t FIRED_AT = KEPT_AT + 6;
  static constexpr std::size_t RANDOM_AT = FIRED_AT + 2;
  static constexpr std::size_t JIVE_AT = RANDOM_AT + 2;
  static constexpr std::size_t NAME_SIZE = 30;
  static constexpr std::size_t SAVE_NAME_AT = JIVE_AT + 1;
  static constexpr std::size_t RULES_FILE_AT = SAVE_NAME_AT + NAME_SIZE;
  static constexpr std::size_t RULES_STAMPED_AT = RULES_FILE_AT + NAME_SIZE;
  static constexpr std::size_t RULES_STAMP_AT = RULES_STAMPED_AT + 1;
  static constexpr std::size_t STAMP_SIZE = 40;
  static constexpr std::size_t ROOMS_SEEN_AT = RULES_STAMP_AT + STAMP_SIZE;
  static constexpr std::size_t ROOMS_SEEN_SIZE = 32;
  static constexpr std::size_t FAR_ROOMS_AT = ROOMS_SEEN_AT + ROOMS_SEEN_SIZE;
  static constexpr std::size_t RECORDS_AT = FAR_ROOMS_AT + 2;
  // The fields of the state record, two bytes each in record order from
  // STATE_AT, the room name last.
  enum StateField : std::size_t {
    ROOM, CARRIED_WEIGHT, ALIVE, DAY, HOUR, MINUTE, POINTS, INSANITY, MOVES, ROOM_NAME
  };
  static constexpr std::size_t state_field_at(StateField field) { return STATE_AT + 2 * field; }
  // Where a person record's image holds the location.
  static constexpr std::size_t PERSON_LOCATION_OFFSET = 130;

  // The records held and the other rooms listed.
  std::size_t items = 0;
  std::size_t persons = 0;
  std::size_t flags = 0;
  std::size_t far_rooms = 0;

  std::size_t items_at() const { return RECORDS_AT; }
  std::size_t persons_at() const { return items_at() + items * ITEM_RECORD_SIZE; }
  std::size_t flags_at() const { return persons_at() + persons * PERSON_RECORD_SIZE; }
  std::size_t far_rooms_at() const { return flags_at() + flags * PUZZLE_FLAG_SIZE; }
  std::size_t size() const { return far_rooms_at() + 2 * far_rooms; }

  // The layout an image's header gives; none when it is no image of this
  // layout (signature, counts the tables cannot hold, records kept fewer
  // than the count, a size other than the header says).
  static std::optional<PlayImageLayout> of(std::string_view image);
  // The layout of the engine's image now.
  static PlayImageLayout of(const Engine& engine);
};

// Writes the first RECORDS_AT bytes of the engine's image into image,
// which is at least that long: all but the records and the far rooms.
void put_play_image_header(const Engine& engine, std::string& image);

// The image of the game as the engine holds it now.
std::string capture_play_image(const Engine& engine);
// The same into image, whose memory is used again: for a caller that takes
// many images one after another.
void capture_play_image(const Engine& engine, std::string& image);

// Where a restore finds the rules of a room file that the engine does not
// hold: the engine reads the file from its data folder, without the
// "[Wait]" of entering a room; a tool may keep the tables it read.
class RoomRulesSource {
 public:
  virtual ~RoomRulesSource() = default;
  // Fills engine.room_script with the file's rules.
  virtual Status load(Engine& engine, std::string_view file_name) = 0;
};

// Whether the image is a whole one that restore_play_image takes; the
// failure says what is wrong with it.
Status check_play_image(std::string_view image);

// Puts the whole game back as the image holds it, the room's rules
// included; prints nothing and runs no rule. The image is checked first:
// one that is not whole changes nothing. The turn buffers are emptied.
Status restore_play_image(Engine& engine, std::string_view image,
                          RoomRulesSource* rules = nullptr);

// Puts back only what a save set holds: the game state record, the counts
// and the tables. Everything else (the rooms seen, the jive switch, the
// rules and their counter, the random accumulator, the default save name)
// stays as it is, as RESTORE keeps it.
Status restore_save_set_part(Engine& engine, std::string_view image);

// The image of a game not yet started: no records, no rules, every number
// zero and every text empty.
std::string blank_play_image();

// An image with the save set's part from the byte images of a save set
// (the state record and the three whole tables, uncomplemented) and its
// counts, which must fit the tables; everything else as blank_play_image.
// The records past a count are kept up to the last one that is not blank.
std::string play_image_of_save_set(std::string_view state, std::string_view items,
                                   std::string_view persons, std::string_view flags,
                                   std::int16_t flag_count, std::int16_t item_count,
                                   std::int16_t person_count, std::int16_t room_total);

}  // namespace kadrune
