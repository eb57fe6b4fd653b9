/*
 * Loads persons with their timetables, converts them to and from the saved image, and moves them
 * as the game clock runs. On a move, advance_persons asks DueStops for the stops due at the
 * present time; DueStops keeps a list of stops sorted by time and rebuilds it when the table's
 * mark or count has changed. Code that changes a timetable must therefore renew the mark, or old
 * stops stay in use. Place and alive switch are not part of that list, so they can change freely
 * between moves.
 */
#include "world/persons.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <tuple>

#include "datafiles/data_loading.h"
#include "datafiles/line_fields.h"
#include "text/ascii.h"
#include "world/game_state.h"
#include "world/text_field.h"
#include "world/world_view.h"

namespace kadrune {

namespace {

bool has_key(const PersonRecord& record, std::string_view key) {
  return field_holds(record.name, key);
}

const PersonRecord* first_match(const PersonTable& persons, std::string_view key) {
  for (std::int16_t i = 0; i < persons.person_count; ++i) {
    if (has_key(persons.records[i], key)) return &persons.records[i];
  }
  return nullptr;
}

// The caller's text brings its own leading space and line end.
void announce(const WorldView& world, const PersonRecord& person, std::string_view what) {
  world.print(field_text(person.display_name));
  world.print(what);
}

// Reads the timetable that follows the line's first asterisk: each stop is
// hour, colon, minute, colon, room (a number or RAND) and a space. Returns
// the number of stops read, at most `wanted`.
std::int16_t parse_stops(std::string_view line, std::int16_t wanted, PersonRecord& record,
                         const FaultReport& fault) {
  // For "*8:30:12 9:15:RAND" with two stops wanted, the first turn reads hour 8, minute 30, room
  // 12 and leaves "9:15:RAND"; the second reads 9, 15 and RAND_ROOM.
  std::size_t star = line.find('*');
  if (star == std::string_view::npos) {
    if (wanted > 0) fault("no asterisk before the timetable; the person has no stops");
    return 0;
  }
  std::string_view rest = line.substr(star + 1);
  std::int16_t read = 0;
  for (; read < wanted; ++read) {
    std::size_t first_colon = rest.find(':');
    // A missing first colon is passed on as npos, so the one test below covers both colons.
    std::size_t second_colon =
        first_colon == std::string_view::npos ? first_colon : rest.find(':', first_colon + 1);
    if (second_colon == std::string_view::npos) {
      fault("the stop count is more than the stops written; the rest are left out");
      break;
    }
    ScheduleEntry stop;
    stop.hour = parse_leading_int(rest.substr(0, first_colon));
    stop.minute = parse_leading_int(rest.substr(first_colon + 1, second_colon - first_colon - 1));
    // The room ends at the next space; a last stop that ends the line
    // without one ends at the line end.
    std::string_view after = rest.substr(second_colon + 1);
    std::size_t space = after.find(' ');
    std::string_view token = after.substr(0, space);
    // Without this cut a last stop would read "RAND" plus the line end and fail the comparison
    // below.
    token = token.substr(0, token.find_first_of("\r\n"));
    stop.room = token == "RAND" ? RAND_ROOM : parse_leading_int(token);
    record.stops.set(static_cast<std::size_t>(read), stop);
    // With no space left the rest becomes empty, so a further wanted stop finds no colon and ends
    // the loop with the fault.
    rest = space == std::string_view::npos ? std::string_view() : after.substr(space + 1);
  }
  return read;
}

// Fills one record from a Person.DAT line, exactly as read: the key before
// the first space, the display name between the first two double quotes,
// ALIVE anywhere for alive, the first number on the line for the number of
// stops, and the stops after the first asterisk.
void parse_person_line(const LoadContext& context, const DataLine& data, PersonRecord& record) {
  std::string_view line(data.text);
  auto fault = [&](std::string_view message) {
    report_data_fault(context, catalogue_entry(DataFileKind::Persons).name, data.number, message);
  };

  // The key keeps the letter case of the line, unlike an item's key, and has_key compares it byte
  // by byte.
  if (!store_text(record.name, key_field(line, fault))) {
    fault(cut_to_fit<decltype(record.name)>("key"));
  }
  if (!store_text(record.display_name, quoted_field(line, "display name", fault))) {
    fault(cut_to_fit<decltype(record.display_name)>("display name"));
  }

  record.alive = line.find("ALIVE") != std::string_view::npos ? 1 : 0;

  // A line without a number gives 0 stops. The bound must hold before parse_stops runs, because
  // Timetable::set writes to its arrays without checking the index.
  std::int16_t count = first_number(line).value_or(0);
  if (count < 0 || static_cast<std::size_t>(count) > MAX_STOPS) {
    fault("more than 15 stops; the timetable is cut to 15");
    count = static_cast<std::int16_t>(MAX_STOPS);
  }
  // The count kept is that of the stops really read, so a short timetable never exposes slots that
  // were not filled.
  record.stop_count = parse_stops(line, count, record, fault);
}

// A time of day as one number, the hour in the high half.
std::int32_t time_of(std::int16_t hour, std::int16_t minute) {
  // 8:30 becomes 8 * 65536 + 30 = 524318. Going through unsigned 16 bits keeps a negative minute
  // from spilling into the hour half.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(hour))
                                       << 16 |
                                   static_cast<std::uint16_t>(minute));
}

}  // namespace

std::array<unsigned char, PERSON_RECORD_SIZE> PersonRecord::encode() const {
  std::array<unsigned char, PERSON_RECORD_SIZE> image{};
  std::memcpy(&image[0], name.data(), name.size());
  std::memcpy(&image[15], display_name.data(), display_name.size());
  put_int16(&image[ALIVE_AT], alive);
  put_int16(&image[38], stop_count);
  // All fifteen slots are written, whatever stop_count says. Stop 2 lies at 52, 54 and 56, and the
  // last one ends at 130, where the location begins.
  for (std::size_t i = 0; i < MAX_STOPS; ++i) {
    const ScheduleEntry stop = stops[i];
    put_int16(&image[40 + 6 * i], stop.hour);
    put_int16(&image[42 + 6 * i], stop.minute);
    put_int16(&image[44 + 6 * i], stop.room);
  }
  put_int16(&image[LOCATION_AT], location);
  return image;
}

PersonRecord PersonRecord::decode(const unsigned char* image) {
  PersonRecord r;
  std::memcpy(r.name.data(), &image[0], r.name.size());
  std::memcpy(r.display_name.data(), &image[15], r.display_name.size());
  r.alive = get_int16(&image[ALIVE_AT]);
  r.stop_count = get_int16(&image[38]);
  for (std::size_t i = 0; i < MAX_STOPS; ++i) {
    r.stops.set(i, ScheduleEntry{get_int16(&image[40 + 6 * i]), get_int16(&image[42 + 6 * i]),
                                 get_int16(&image[44 + 6 * i])});
  }
  r.location = get_int16(&image[LOCATION_AT]);
  return r;
}

void load_persons(const LoadContext& context, PersonTable& persons) {
  // The new mark no longer equals the one DueStops worked from, so its next find sorts the stops
  // afresh.
  persons.fixed.renew();
  load_table(context, catalogue_entry(DataFileKind::Persons), persons.person_count,
             [&](const DataLine& line, std::size_t index) {
               parse_person_line(context, line, persons.records[index]);
             });
}

// The result depends on the three arguments alone, so random stops taken with the same moves and
// minute lead to the same room. With 100 rooms, moves 7 and minute 30 give 210, remainder 10, room
// 11.
std::int16_t random_room(std::int16_t moves, std::int16_t minute, std::int16_t room_total) {
  // The product keeps its low 16 bits, as a signed value.
  auto product = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(moves)) *
                                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(minute))));
  int total = room_total < 1 ? 1 : room_total;
  int remainder = product % total;
  // A product past 32767 turns negative, and so does its remainder. Moves 1000 and minute 59 give
  // 59000, kept as -6536; the remainder -36 becomes 64, which is room 65.
  if (remainder < 0) remainder += total;
  return static_cast<std::int16_t>(remainder + 1);
}

void DueStops::work_out(const PersonTable& persons) {
  entries_.clear();
  // Grown once to the most a table holds, rather than step by step.
  entries_.reserve(MAX_PERSONS * MAX_STOPS);
  for (std::int16_t p = 0; p < persons.person_count; ++p) {
    const PersonRecord& person = persons.records[static_cast<std::size_t>(p)];
    // A decoded record can hold any stop count: one above fifteen is cut here, and a negative one
    // gives no turns of the loop.
    const std::int16_t count = std::min(person.stop_count, static_cast<std::int16_t>(MAX_STOPS));
    for (std::int16_t e = 0; e < count; ++e) {
      const ScheduleEntry stop = person.stops[static_cast<std::size_t>(e)];
      entries_.push_back({time_of(stop.hour, stop.minute),
                          {static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(e)}});
    }
  }
  // Puts stops of equal time side by side, and in table order among themselves. The spans, the
  // binary search and the merge in find all rely on this.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.time, a.stop.person, a.stop.stop) <
           std::tie(b.time, b.stop.person, b.stop.stop);
  });
  day_spans_.assign(DAY_SLOTS, {0, 0});
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // The shift and the mask undo time_of, and the casts bring back the signs.
    const auto hour = static_cast<std::int16_t>(entries_[i].time >> 16);
    const auto minute = static_cast<std::int16_t>(entries_[i].time & 0xFFFF);
    if (const std::optional<std::size_t> slot = day_slot(hour, minute)) {
      auto& [from, to] = day_spans_[*slot];
      // An empty span marks a slot not met yet. If entries 4 and 5 are both at 8:30, slot 8 * 61 +
      // 31 = 519 goes from {0, 0} to {4, 5} and then {4, 6}.
      if (from == to) from = static_cast<std::uint16_t>(i);
      to = static_cast<std::uint16_t>(i + 1);
    }
  }
  // Notes what the list was built from, for find to compare with.
  worked_out_for_ = persons.fixed;
  count_ = persons.person_count;
}

const std::vector<DueStops::Stop>& DueStops::find(const PersonTable& persons, std::int16_t hour,
                                                  std::int16_t minute) {
  // The result is the member due_, reused from call to call, so the reference returned shows new
  // contents after the next find.
  std::vector<Stop>& due = due_;
  due.clear();
  // Before the first call worked_out_for_ is empty and equals no mark, so the list is built then.
  if (worked_out_for_ != persons.fixed || count_ != persons.person_count) work_out(persons);
  // Gives the range of entries_ at exactly that time: from the spans for a time with a day slot,
  // by binary search for another. The search compares the time alone, so the empty Stop in its key
  // plays no part.
  auto at = [&](std::int16_t h, std::int16_t m) {
    if (const std::optional<std::size_t> slot = day_slot(h, m)) {
      const auto [from, to] = day_spans_[*slot];
      return std::pair(entries_.begin() + from, entries_.begin() + to);
    }
    return std::equal_range(entries_.begin(), entries_.end(), Entry{time_of(h, m), {}},
                            [](const Entry& a, const Entry& b) { return a.time < b.time; });
  };
  const auto [now, now_end] = at(hour, minute);
  // One minute less would wrap round to 32767 and bring in stops of an unrelated time.
  if (minute == INT16_MIN) {
    for (auto i = now; i != now_end; ++i) due.push_back(i->stop);
    return due;
  }
  // The stops of the minute before and of this one, merged into table order.
  auto [before, before_end] = at(hour, static_cast<std::int16_t>(minute - 1));
  auto sooner = [](const Entry& a, const Entry& b) {
    return std::tie(a.stop.person, a.stop.stop) < std::tie(b.stop.person, b.stop.stop);
  };
  auto i = now;
  // Each range is already in table order, so taking the sooner front entry keeps that order. Stops
  // (2,0) from the minute before and (0,1), (3,0) from now come out as (0,1), (2,0), (3,0). No
  // stop is in both ranges, as it has one time.
  while (before != before_end || i != now_end) {
    if (i == now_end || (before != before_end && sooner(*before, *i))) {
      due.push_back((before++)->stop);
    } else {
      due.push_back((i++)->stop);
    }
  }
  return due;
}

// A person with stops at 8:29 and 8:30 takes both at 8:30, in timetable order, and ends at the one
// listed later.
void advance_persons(const WorldView& world) {
  PersonTable& persons = world.persons;
  const GameState& s = world.state;
  // The clock stands still while persons step.
  const std::int16_t hour = s.hour;
  const std::int16_t minute = s.minute;
  // Moving a person changes no stop and no one's being alive: the due
  // stops are taken in order, from a list made before the first step.
  for (const DueStops::Stop& due : world.due_stops.find(persons, hour, minute)) {
    PersonRecord& person = persons.records[due.person];
    // The due list holds stops of the dead as well, so the test is made here with the present
    // value.
    if (person.alive != 1) continue;
    const ScheduleEntry stop = person.stops[due.stop];
    // Leaving is tested before the location is overwritten and arriving after. The tests are
    // separate, so a stop in the player's room for someone already there prints both lines.
    if (person.location == s.room) announce(world, person, " just left.\n");
    person.location =
        stop.room != RAND_ROOM ? stop.room : random_room(s.moves, s.minute, world.room_total);
    if (person.location == s.room) announce(world, person, " just arrived here.\n");
  }
}

void set_person_location(const WorldView& world, std::string name, std::int16_t location) {
  upper_case_ascii(name);
  PersonTable& persons = world.persons;
  for (std::int16_t i = 0; i < persons.person_count; ++i) {
    PersonRecord& person = persons.records[i];
    if (!has_key(person, name)) continue;
    person.location = location;
    // Only an arrival is told; a person taken out of the player's room goes without a message.
    if (location == world.state.room) announce(world, person, " just arrived here.\n");
  }
}

void set_person_status(PersonTable& persons, std::string name, std::string_view word) {
  upper_case_ascii(name);
  for (std::int16_t i = 0; i < persons.person_count; ++i) {
    // The word is compared as given, so "alive" in small letters sets 0.
    if (has_key(persons.records[i], name)) persons.records[i].alive = word == "ALIVE" ? 1 : 0;
  }
}

int person_at_location(const PersonTable& persons, std::string_view name, std::int16_t location) {
  const PersonRecord* r = first_match(persons, name);
  return r && r->location == location ? 1 : 0;
}

int person_alive(const PersonTable& persons, std::string_view name) {
  const PersonRecord* r = first_match(persons, name);
  // Any value but 1 counts as not alive, the same test advance_persons makes.
  return r && r->alive == 1 ? 1 : 0;
}

}  // namespace kadrune
