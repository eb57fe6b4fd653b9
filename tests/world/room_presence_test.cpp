/*
 * Checks the lines that tell who and what is in the player's room. Each case starts a fresh
 * engine, puts persons and items straight into its tables, and compares all that
 * list_room_presence prints. Persons come on one line and items on the next, each in table order,
 * and a group with nobody or nothing in it prints no line.
 */
#include "world/room_presence.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

// Appends at the current count and raises it, so the order of calls is the order of the listing.
void add_person(Engine& e, const char* name, const char* shown, int location, int alive) {
  PersonRecord& r = e.persons.records[e.persons.person_count++];
  store_text(r.name, name);
  store_text(r.display_name, shown);
  r.location = static_cast<std::int16_t>(location);
  r.alive = static_cast<std::int16_t>(alive);
}

void add_item(Engine& e, const char* name, int location, int status) {
  ItemRecord& r = e.items.records[e.items.item_count++];
  store_text(r.name, name);
  r.location = static_cast<std::int16_t>(location);
  r.status = static_cast<std::int16_t>(status);
}

TEST(RoomPresence, PersonsThenItems) {
  FixtureWorld world(PlainFiles{});
  struct Case {
    const char* name;
    std::function<void(Engine&)> fill;
    std::string printed;
  };
  const Case cases[] = {
      {"nobody and nothing", [](Engine&) {}, ""},
      {"one person", [](Engine& e) { add_person(e, "ANN", "Ann", 4, 1); }, "Ann is here.\n"},
      {"two persons, one not alive, one elsewhere",
       [](Engine& e) {
         add_person(e, "ANN", "Ann", 4, 1);
         add_person(e, "CAT", "The cat", 9, 1);
         // Bob is not alive but is still named; only the cat, in room 9, is left out.
         add_person(e, "BOB", "Bob", 4, 0);
       },
       "Ann, Bob are here.\n"},
      {"items only, carried ones left out, broken ones listed",
       [](Engine& e) {
         add_item(e, "LAMP", 4, 1);
         // Location 1000 means carried, so the key does not match room 4.
         add_item(e, "KEY", 1000, 1);
         add_item(e, "OLD ROPE", 4, 0);
       },
       "Lamp, Old rope are here.\n"},
      {"both",
       [](Engine& e) {
         // The item is added first to show that persons lead whatever the order of filling.
         add_item(e, "LAMP", 4, 1);
         add_person(e, "ANN", "Ann", 4, 1);
       },
       "Ann is here.\nLamp is here.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineInWorld w(world);
    w.engine.state.room = 4;
    c.fill(w.engine);
    list_room_presence(w.engine);
    EXPECT_EQ(w.console.output(), c.printed);
  }
}

TEST(RoomPresence, ACrowdedRoomIsListedWhole) {
  FixtureWorld world(PlainFiles{});
  EngineInWorld w(world);
  std::string expected;
  for (int i = 0; i < 50; ++i) {
    // The room is not set in this test, so the persons are put in room 0. Fifty names of 20
    // characters with their separators run past 1,000 characters, and none may be cut.
    add_person(w.engine, "P", "Somebody with a name", 0, 1);
    expected += std::string(i ? ", " : "") + "Somebody with a name";
  }
  list_room_presence(w.engine);
  EXPECT_EQ(w.console.output(), expected + " are here.\n");
}

}  // namespace
}  // namespace kadrune::testing
