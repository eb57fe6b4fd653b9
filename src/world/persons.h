// The persons of the world and their daily timetables.
//
// Keys need not be unique. Operations that change persons act on every
// record with the key; operations that answer a question look at the first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
// side, then the minutes, then the rooms.
class Timetable {
 public:
  ScheduleEntry operator[](std::size_t i) const { return {hours_[i], minutes_[i], rooms_[i]}; }
  bool operator==(const Timetable&) const = default;
  void set(std::size_t i, const ScheduleEntry& stop) {
    hours_[i] = stop.hour;
    minutes_[i] = stop.minute;
    rooms_[i] = stop.room;
  }

 private:
  std::array<std::int16_t, MAX_STOPS> hours_{};
  std::array<std::int16_t, MAX_STOPS> minutes_{};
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

  // Where encode() puts the alive switch and the location.
  static constexpr std::size_t ALIVE_AT = 36;
  static constexpr std::size_t LOCATION_AT = 130;

  std::array<unsigned char, PERSON_RECORD_SIZE> encode() const;
  static PersonRecord decode(const unsigned char* image);
  // The same key, display name and timetable: what a move leaves alone.
  bool same_fixed_fields(const PersonRecord& other) const {
    return name == other.name && display_name == other.display_name &&
           stop_count == other.stop_count && stops == other.stops;
  }
};

struct PersonTable {
  std::array<PersonRecord, MAX_PERSONS> records{};
  std::int16_t person_count = 0;
  // The keys, display names and timetables: renewed by the loader and a
  // restore that changes them; a move changes only where a person is and
  // whether alive.
  FixedFieldsMark fixed;
};

// Which of the persons' stops fall at each time of day, so that a move
// finds the stops due without reading every timetable. It is worked out
// again when the persons' timetables may have changed: when the table's
// mark of its fixed fields (world/fixed_fields.h) or its count is not the
// one it was worked out for.
class DueStops {
 public:
  // A person's stop, as its place in the table and in its timetable.
  struct Stop {
    std::uint16_t person = 0;
    std::uint16_t stop = 0;
  };
  // In the order the persons and their stops come in the table: every
  // stop, alive or not, among the first stop count (at most fifteen) of its
  // person, that is due at hour:minute, that is at that minute or the one
  // before it. No minute comes after the largest. The list holds until the
  // next look.
  const std::vector<Stop>& find(const PersonTable& persons, std::int16_t hour, std::int16_t minute);

 private:
  struct Entry {
    std::int32_t time = 0;  // the hour in the high half, the minute in the low
    Stop stop;
  };
  void work_out(const PersonTable& persons);
  // The hours of a day and the minutes -1 to 59 of each (the minute before
  // 0 is looked up at 0) have their stops' place in entries_ at hand; any
  // other time a timetable or a restored game holds is searched for.
  static constexpr std::size_t DAY_SLOTS = std::size_t{24} * 61;
  static std::optional<std::size_t> day_slot(std::int16_t hour, std::int16_t minute) {
    if (hour < 0 || hour >= 24 || minute < -1 || minute >= 60) return std::nullopt;
    return static_cast<std::size_t>(hour) * 61 + static_cast<std::size_t>(minute + 1);
  }

  std::optional<FixedFieldsMark> worked_out_for_;
  std::int16_t count_ = 0;
  // By time, then person, then stop.
  std::vector<Entry> entries_;
  // For each day slot, where its stops begin and end in entries_.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> day_spans_;
  std::vector<Stop> due_;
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
