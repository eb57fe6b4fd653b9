// The persons of the world and their daily timetables.
//
// Keys need not be unique. Operations that change persons act on every
// record with the key; operations that answer a question look at the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "world/fixed_fields.h"

namespace kadrune {

struct LoadContext;
struct WorldView;

inline constexpr std::size_t MAX_PERSONS = catalogue_entry(DataFileKind::Persons).capacity;
inline constexpr std::size_t MAX_STOPS = 15;
inline constexpr std::size_t PERSON_RECORD_SIZE = 132;
inline constexpr std::int16_t RAND_ROOM = 254;

struct ScheduleEntry {
  std::int16_t hour = 0;
  std::int16_t minute = 0;
  std::int16_t room = 0;  // RAND_ROOM: a random room
};

// The fifteen stops of a timetable, held field by field: the hours side by
// side, then the minutes, then the rooms, so that the stops due at a time
// of day are looked for in all of them at once.
class Timetable {
 public:
  ScheduleEntry operator[](std::size_t i) const { return {hours_[i], minutes_[i], rooms_[i]}; }
  void set(std::size_t i, const ScheduleEntry& stop) {
    hours_[i] = stop.hour;
    minutes_[i] = stop.minute;
    rooms_[i] = stop.room;
  }
  // One bit for each of the first count stops at hour:minute or at the
  // minute before it, bit i for stop i.
  std::uint32_t due(std::int16_t count, std::int16_t hour, std::int16_t minute) const;

 private:
  // A sixteenth lane, never a stop, makes each field two whole vectors.
  static constexpr std::size_t LANES = 16;
  std::array<std::int16_t, LANES> hours_{};
  std::array<std::int16_t, LANES> minutes_{};
  std::array<std::int16_t, MAX_STOPS> rooms_{};
};

// 132 bytes as saved: name at 0, display name at 15, alive at 36, the stop
// count at 38, fifteen 6-byte stops at 40, the location at 130.
struct PersonRecord {
  std::array<char, 15> name{};  // the key, as Person.DAT writes it
  std::array<char, 21> display_name{};
  std::int16_t alive = 0;  // 1 = alive
  std::int16_t stop_count = 0;
  Timetable stops;
  std::int16_t location = 0;

  std::array<unsigned char, PERSON_RECORD_SIZE> encode() const;
  static PersonRecord decode(const unsigned char* image);
};

struct PersonTable {
  std::array<PersonRecord, MAX_PERSONS> records{};
  std::int16_t person_count = 0;
  // The keys, display names and timetables: renewed by the loader and a
  // restore; a move changes only where a person is and whether alive.
  FixedFieldsMark fixed;
};

void load_persons(const LoadContext& context, PersonTable& persons);
// Moves every living person whose timetable says so, telling the player who
// leaves and who arrives in the player's room.
void advance_persons(const WorldView& world);
// Every match (key upper-cased first), alive or not; each one placed in the
// player's room is announced, also when it was there already.
void set_person_location(const WorldView& world, std::string name, std::int16_t location);
// Every match (key upper-cased first): alive exactly when the word is ALIVE.
void set_person_status(PersonTable& persons, std::string name, std::string_view word);
// The first match is at the location; 0 when no person has the key.
int person_at_location(const PersonTable& persons, std::string_view name, std::int16_t location);
// The first match is alive; 0 when no person has the key.
int person_alive(const PersonTable& persons, std::string_view name);

// The destination of a random stop: (moves x minute, kept to 16 bits) modulo
// the number of rooms, plus 1. A number of rooms below 1 counts as 1, so the
// destination is then room 1.
std::int16_t random_room(std::int16_t moves, std::int16_t minute, std::int16_t room_total);

}  // namespace kadrune
