#include "world/persons.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "world/items.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

std::string stops_of(const PersonRecord& r) {
  std::string text;
  for (int i = 0; i < r.stop_count; ++i) {
    const ScheduleEntry s = r.stops[static_cast<std::size_t>(i)];
    text += std::to_string(s.hour) + ":" + std::to_string(s.minute) + ":" + std::to_string(s.room) +
            " ";
  }
  return text;
}

TEST(LoadPersons, LineFormat) {
  struct Case {
    const char* line;
    const char* name;
    const char* shown;
    int alive;
    const char* stops;
  };
  const Case cases[] = {
      {"BRAM \"Old Bram\" ALIVE 2 *5:40:28 6:20:RAND ", "BRAM", "Old Bram", 1, "5:40:28 6:20:254 "},
      {"ann \"Ann\" 1 * 8:15:3 ", "ann", "Ann", 0, "8:15:3 "},  // the key as written
      // A digit in the key is the stop count's first digit.
      {"R2 \"Robot\" ALIVE *9:0:1 10:0:2 ", "R2", "Robot", 1, "9:0:1 10:0:2 "},
      {"TOM \"ALIVE Tom\" 1 *7:0:5 ", "TOM", "ALIVE Tom", 1, "7:0:5 "},
      {"NOBODY \"Nobody\" 0 *", "NOBODY", "Nobody", 0, ""},
      // The last stop may end at the line end.
      {"EDGE \"Edge\" ALIVE 1 *7:30:9", "EDGE", "Edge", 1, "7:30:9 "},
      {"ODD \"Odd\" 1 *7:30:x ", "ODD", "Odd", 0, "7:30:0 "},
  };
  std::string file;
  for (const Case& c : cases) file += std::string(c.line) + "\n";
  FixtureWorld world(PlainFiles{{"Person.DAT", file}});
  EngineInWorld w(world);
  load_persons(w.engine, w.engine.persons);
  ASSERT_EQ(w.engine.persons.person_count, static_cast<std::int16_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    const PersonRecord& r = w.engine.persons.records[i];
    EXPECT_EQ(field_text(r.name), cases[i].name);
    EXPECT_EQ(field_text(r.display_name), cases[i].shown);
    EXPECT_EQ(r.alive, cases[i].alive);
    EXPECT_EQ(stops_of(r), cases[i].stops);
    EXPECT_EQ(r.location, 0);
  }
  EXPECT_EQ(w.console.warnings(), "");
}

TEST(LoadPersons, FaultyLinesAreCutAndReported) {
  std::string file =
      "MANY \"Many\" 3 *1:0:1 2:0:2 \n"
      "NOSTAR \"No star\" 2 1:0:1 \n"
      "HUGE \"Huge\" 99 *1:0:1 \n"
      "LONGERKEYTHANFOURTEEN \"A display name far too long\" 0 *\n";
  for (int i = 0; i < 50; ++i) file += "FILL \"f\" 0 *\n";
  FixtureWorld world(PlainFiles{{"Person.DAT", file}});
  EngineInWorld w(world);
  load_persons(w.engine, w.engine.persons);
  const PersonTable& t = w.engine.persons;
  EXPECT_EQ(t.person_count, 50);
  EXPECT_EQ(stops_of(t.records[0]), "1:0:1 2:0:2 ");
  EXPECT_EQ(t.records[1].stop_count, 0);
  EXPECT_EQ(stops_of(t.records[2]), "1:0:1 ");
  EXPECT_EQ(field_text(t.records[3].name), "LONGERKEYTHANF");
  EXPECT_EQ(field_text(t.records[3].display_name), "A display name far t");
  EXPECT_EQ(w.console.warnings(),
            "Person.DAT:1: the stop count is more than the stops written; the rest are left out\n"
            "Person.DAT:2: no asterisk before the timetable; the person has no stops\n"
            "Person.DAT:3: more than 15 stops; the timetable is cut to 15\n"
            "Person.DAT:3: the stop count is more than the stops written; the rest are left out\n"
            "Person.DAT:4: key longer than 14 characters; it is cut\n"
            "Person.DAT:4: display name longer than 20 characters; it is cut\n"
            "Person.DAT:51: more than 50 persons; the rest are ignored\n");
}

// A world with the given Person.DAT, loaded, the player in room 5.
struct PersonWorld {
  explicit PersonWorld(const std::string& persons)
      : world(PlainFiles{{"Person.DAT", persons}}), w(world) {
    load_persons(w.engine, w.engine.persons);
    w.engine.state.room = 5;
    w.engine.room_total = 100;
  }
  void at(int hour, int minute) {
    w.engine.state.hour = static_cast<std::int16_t>(hour);
    w.engine.state.minute = static_cast<std::int16_t>(minute);
  }
  int location(int index) const { return w.engine.persons.records[index].location; }
  FixtureWorld world;
  EngineInWorld w;
};

TEST(AdvancePersons, StopTimes) {
  PersonWorld p("ANN \"Ann\" ALIVE 3 *8:15:3 8:16:4 8:59:6 \n");
  p.at(8, 14);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 0);
  // 8:15 fires one minute late, at the even 8:16, and so does 8:16 itself:
  // both stops move the person, in order.
  p.at(8, 16);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 4);
  // Minute 59 would need the clock at 60.
  p.at(8, 58);
  p.w.engine.persons.records[0].location = 0;
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 0);
  EXPECT_EQ(p.w.console.output(), "");
}

// The stops due are those the plain reading of a timetable gives, for every
// time a restored game can hold, the largest and smallest minutes included,
// and they come in the table's order: persons in turn, each one's stops in
// order.
TEST(AdvancePersons, DueStopsAtEveryTimeAGameCanHold) {
  const ScheduleEntry stops[MAX_STOPS] = {
      {8, 15, 1},     {8, 16, 2},     {0, 0, 3},     {0, 32767, 4}, {0, -32768, 5},
      {-1, 5, 6},     {8, 15, 7},     {23, 58, 8},   {0, -1, 9},    {8, 14, 10},
      {32767, 0, 11}, {0, 32766, 12}, {8, 17, 13},   {0, 1, 14},    {8, 16, 15},
  };
  // Two persons with the timetable, the second one's stops backwards.
  PersonTable persons;
  persons.person_count = 2;
  for (std::size_t e = 0; e < MAX_STOPS; ++e) {
    persons.records[0].stops.set(e, stops[e]);
    persons.records[1].stops.set(MAX_STOPS - 1 - e, stops[e]);
  }
  const std::int16_t hours[] = {8, 0, -1, 23, 32767, -32768};
  const std::int16_t minutes[] = {16, 15, 0, 1, -32768, 32767, -1, 59, 17};
  const std::int16_t counts[] = {0, 1, 7, 15, 40, -3};
  DueStops index;
  for (std::int16_t count : counts) {
    persons.records[0].stop_count = persons.records[1].stop_count = count;
    persons.fixed.renew();
    for (std::int16_t hour : hours) {
      for (std::int16_t minute : minutes) {
        std::string expected;
        for (std::size_t p = 0; p < 2; ++p) {
          for (std::int16_t e = 0; e < count && e < static_cast<std::int16_t>(MAX_STOPS); ++e) {
            const ScheduleEntry stop = persons.records[p].stops[static_cast<std::size_t>(e)];
            if (hour == stop.hour && (minute == stop.minute || minute == stop.minute + 1)) {
              expected += std::to_string(p) + "." + std::to_string(e) + " ";
            }
          }
        }
        std::string found;
        for (const DueStops::Stop& due : index.find(persons, hour, minute)) {
          found += std::to_string(due.person) + "." + std::to_string(due.stop) + " ";
        }
        EXPECT_EQ(found, expected) << count << " stops at " << hour << ":" << minute;
      }
    }
  }
}

// The stops taken follow a timetable put in place after the first move
// (as a load or a restore puts one, renewing the mark), and the count.
TEST(AdvancePersons, DueStopsFollowANewTimetableAndCount) {
  PersonWorld p("ANN \"Ann\" ALIVE 1 *9:0:7 \nBOB \"Bob\" ALIVE 1 *9:0:8 \n");
  p.at(9, 0);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 7);
  EXPECT_EQ(p.location(1), 8);
  PersonTable& persons = p.w.engine.persons;
  // A stop moved to another time: the index must be worked out again to
  // find it there.
  persons.records[0].stops.set(0, {9, 30, 9});
  persons.fixed.renew();
  p.at(9, 30);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 9);
  EXPECT_EQ(p.location(1), 8);
  p.at(9, 0);
  persons.records[1].location = 0;
  persons.person_count = 1;
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(1), 0);
}

TEST(AdvancePersons, MessagesInAndOutOfThePlayersRoom) {
  PersonWorld p(
      "ANN \"Ann\" ALIVE 1 *9:0:5 \nBOB \"Bob\" ALIVE 1 *9:0:7 \nDEAD \"Ghost\" 1 *9:0:5 \n");
  p.w.engine.persons.records[1].location = 5;
  p.at(9, 0);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.w.console.output(), "Ann just arrived here.\nBob just left.\n");
  EXPECT_EQ(p.location(2), 0);  // not alive: stays where it is

  // Leaving and coming back to the player's room in one stop.
  PersonWorld q("ANN \"Ann\" ALIVE 1 *9:0:5 \n");
  q.w.engine.persons.records[0].location = 5;
  q.at(9, 0);
  advance_persons(q.w.engine);
  EXPECT_EQ(q.w.console.output(), "Ann just left.\nAnn just arrived here.\n");
}

TEST(AdvancePersons, RandomRoom) {
  struct Case {
    int moves, minute, total, room;
  };
  const Case cases[] = {
      {600, 58, 100, 65},                // 34800 wraps to -30736 in 16 bits
      {7, 0, 30, 1},                     // minute 0 always leads to room 1
      {3, 4, 30, 13},     {3, 4, 0, 1},  // no rooms to choose from: room 1
      {3, 4, -5, 1},      {-1, 2, 30, 29},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(random_room(static_cast<std::int16_t>(c.moves), static_cast<std::int16_t>(c.minute),
                          static_cast<std::int16_t>(c.total)),
              c.room)
        << c.moves << " " << c.minute << " " << c.total;
  }
  PersonWorld p("ANN \"Ann\" ALIVE 1 *9:58:RAND \n");
  p.w.engine.state.moves = 600;
  p.at(9, 58);
  advance_persons(p.w.engine);
  EXPECT_EQ(p.location(0), 65);
}

TEST(Persons, OperationsByKey) {
  PersonWorld p("ANN \"Ann\" 0 *\nANN \"Anne\" ALIVE 0 *\nlow \"Low\" ALIVE 0 *\n");
  // Every record with the key moves and is announced, alive or not.
  set_person_location(p.w.engine, "ann", 5);
  EXPECT_EQ(p.w.console.output(), "Ann just arrived here.\nAnne just arrived here.\n");
  set_person_location(p.w.engine, "ANN", 5);  // announced again, already there
  EXPECT_EQ(p.w.console.output(),
            "Ann just arrived here.\nAnne just arrived here.\nAnn just arrived here.\nAnne just "
            "arrived here.\n");
  set_person_location(p.w.engine, "low", 5);  // a lower-case key is never found
  EXPECT_EQ(p.location(2), 0);

  const PersonTable& t = p.w.engine.persons;
  EXPECT_EQ(person_alive(t, "ANN"), 0);  // the first record answers
  EXPECT_EQ(person_at_location(t, "ANN", 5), 1);
  EXPECT_EQ(person_at_location(t, "ann", 5), 0);
  EXPECT_EQ(person_alive(t, "NOBODY"), 0);
  EXPECT_EQ(person_at_location(t, "NOBODY", 0), 0);

  set_person_status(p.w.engine.persons, "ann", "ALIVE");
  EXPECT_EQ(t.records[0].alive, 1);
  EXPECT_EQ(t.records[1].alive, 1);
  set_person_status(p.w.engine.persons, "ANN", "alive");
  EXPECT_EQ(t.records[0].alive, 0);
  EXPECT_EQ(t.records[1].alive, 0);
}

TEST(Persons, RecordImageAtItsOffsets) {
  PersonRecord r;
  store_text(r.name, "ANN");
  store_text(r.display_name, "Ann");
  r.alive = 1;
  r.stop_count = 2;
  r.stops.set(0, {8, 15, 3});
  r.stops.set(14, {23, 58, 254});
  r.location = 0x0102;
  std::array<unsigned char, PERSON_RECORD_SIZE> expected{};
  expected[0] = 'A', expected[1] = 'N', expected[2] = 'N';
  expected[15] = 'A', expected[16] = 'n', expected[17] = 'n';
  expected[36] = 1;
  expected[38] = 2;
  expected[40] = 8, expected[42] = 15, expected[44] = 3;
  expected[124] = 23, expected[126] = 58, expected[128] = 254;
  expected[130] = 0x02, expected[131] = 0x01;
  EXPECT_EQ(r.encode(), expected);
  EXPECT_EQ(PersonRecord::decode(expected.data()).encode(), expected);
}

}  // namespace
}  // namespace kadrune::testing

namespace kadrune::testing {
namespace {

// The images of records as the loaders fill them, byte by byte: zero bytes
// behind every text, the integers little-endian at their offsets.
TEST(LoadedImages, ItemAndPersonRecords) {
  FixtureWorld world(PlainFiles{{"Item.DAT", "lamp \"Lit.\" OK 5 300\n"},
                                {"Person.DAT", "ANN \"Ann\" ALIVE 1 *8:15:RAND \n"}});
  EngineInWorld w(world);
  load_items(w.engine, w.engine.items);
  load_persons(w.engine, w.engine.persons);

  std::array<unsigned char, ITEM_RECORD_SIZE> item{};
  for (int i = 0; i < 4; ++i)
    item[static_cast<std::size_t>(i)] = static_cast<unsigned char>("LAMP"[i]);
  for (int i = 0; i < 4; ++i)
    item[15 + static_cast<std::size_t>(i)] = static_cast<unsigned char>("Lit."[i]);
  item[116] = 1;                    // status
  item[118] = 5;                    // weight
  item[120] = 0x2C, item[121] = 1;  // location 300
  EXPECT_EQ(w.engine.items.records[0].encode(), item);

  std::array<unsigned char, PERSON_RECORD_SIZE> person{};
  for (int i = 0; i < 3; ++i)
    person[static_cast<std::size_t>(i)] = static_cast<unsigned char>("ANN"[i]);
  for (int i = 0; i < 3; ++i)
    person[15 + static_cast<std::size_t>(i)] = static_cast<unsigned char>("Ann"[i]);
  person[36] = 1;    // alive
  person[38] = 1;    // one stop
  person[40] = 8;    // 8
  person[42] = 15;   // :15
  person[44] = 254;  // RAND
  EXPECT_EQ(w.engine.persons.records[0].encode(), person);
}

}  // namespace
}  // namespace kadrune::testing
