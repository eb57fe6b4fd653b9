/*
 * Checks the item table from loading to saving: how lines of Item.DAT become records, how the
 * operations find and change records by key, and how one record looks as bytes. The loader tests
 * write a file into a fixture world, load it and compare records and warnings. The tests of the
 * operations skip the file and build their table with table_of, so they do not depend on the line
 * format. Location 1000 stands for an item the player carries.
 */
#include "world/items.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

struct Expected {
  std::string name;
  std::string description;
  int status, weight, location;
};

// Reads the texts through field_text, so bytes left behind a NUL do not count in the comparison;
// the record image test covers those.
Expected seen(const ItemRecord& r) {
  return {std::string(field_text(r.name)), std::string(field_text(r.description)), r.status,
          r.weight, r.location};
}

bool operator==(const Expected& a, const Expected& b) {
  return a.name == b.name && a.description == b.description && a.status == b.status &&
         a.weight == b.weight && a.location == b.location;
}

void PrintTo(const Expected& e, std::ostream* os) {
  *os << e.name << " \"" << e.description << "\" " << e.status << " " << e.weight << " "
      << e.location;
}

TEST(LoadItems, LineFormatAndItsQuirks) {
  struct Case {
    const char* line;
    Expected item;
  };
  // The fields are found by searching the line, not by position. "BOOK" holds OK and so gets
  // status 1, while "book" does not, because the search sees the line before the key is converted.
  // CARD takes weight 3 from "Page 3" and never sees the 8. The location is what follows the last
  // space, so the blank ending the TRAILING line gives 0 instead of 3, and USER anywhere in the
  // line, even inside USERGUIDE, gives 1000.
  const Case cases[] = {
      {"lamp \"A brass lamp.\" OK 5 12", {"LAMP", "A brass lamp.", 1, 5, 12}},
      // OK inside the key counts, as written on the line.
      {"BOOK \"A thin book.\" 2 7", {"BOOK", "A thin book.", 1, 2, 7}},
      {"book \"A thin book.\" 2 7", {"BOOK", "A thin book.", 0, 2, 7}},
      // The first digit of the line starts the weight.
      {"CARD \"Page 3 of a letter.\" 8 4", {"CARD", "Page 3 of a letter.", 0, 3, 4}},
      {"ROPE \"Rope.\" 4 USER", {"ROPE", "Rope.", 0, 4, 1000}},
      {"USERGUIDE \"A guide.\" 1 9", {"USERGUIDE", "A guide.", 0, 1, 1000}},
      {"STONE \"A stone.\" 9 nowhere", {"STONE", "A stone.", 0, 9, 0}},
      {"TRAILING \"Space.\" 9 3 ", {"TRAILING", "Space.", 0, 9, 0}},
      {"NEG \"Below.\" 2 -4", {"NEG", "Below.", 0, 2, -4}},
  };
  std::string file;
  for (const Case& c : cases) file += std::string(c.line) + "\n";
  FixtureWorld world(PlainFiles{{"Item.DAT", file}});
  EngineInWorld w(world);
  load_items(w.engine, w.engine.items);
  // An exact count matters: the loop below pairs record i with case i, which holds only if no line
  // was dropped or added.
  ASSERT_EQ(w.engine.items.item_count, static_cast<std::int16_t>(std::size(cases)));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    EXPECT_EQ(seen(w.engine.items.records[i]), cases[i].item);
  }
  EXPECT_EQ(w.console.warnings(), "");
}

TEST(LoadItems, FaultyLinesAreCutAndReported) {
  std::string file =
      "NOQUOTES 5 3\n"
      "OPEN \"never closed 4 2\n"
      "NODIGIT \"none\" here\n"
      "ABCDEFGHIJKLMNOPQ \"" +
      std::string(120, 'd') +
      "\" 1 2\n"
      "lonely\n";
  for (int i = 0; i < 70; ++i) file += "FILL \"f\" 1 1\n";
  FixtureWorld world(PlainFiles{{"Item.DAT", file}});
  EngineInWorld w(world);
  load_items(w.engine, w.engine.items);
  EXPECT_EQ(w.engine.items.item_count, 70);
  const ItemTable& t = w.engine.items;
  EXPECT_EQ(seen(t.records[0]), (Expected{"NOQUOTES", "", 0, 5, 3}));
  // Without a closing quote the description runs to the line end, yet weight 4 and location 2 are
  // still read from the same characters.
  EXPECT_EQ(seen(t.records[1]), (Expected{"OPEN", "never closed 4 2", 0, 4, 2}));
  EXPECT_EQ(seen(t.records[2]), (Expected{"NODIGIT", "none", 0, 0, 0}));
  EXPECT_EQ(seen(t.records[3]), (Expected{"ABCDEFGHIJKLMN", std::string(100, 'd'), 0, 1, 2}));
  EXPECT_EQ(seen(t.records[4]), (Expected{"LONELY", "", 0, 0, 0}));
  EXPECT_EQ(w.console.warnings(),
            "Item.DAT:1: no description in double quotes\n"
            "Item.DAT:2: the description has no closing double quote\n"
            "Item.DAT:3: no weight: the line holds no digit\n"
            "Item.DAT:4: key longer than 14 characters; it is cut\n"
            "Item.DAT:4: description longer than 100 characters; it is cut\n"
            "Item.DAT:5: no space after the key\n"
            "Item.DAT:5: no description in double quotes\n"
            "Item.DAT:5: no weight: the line holds no digit\n"
            "Item.DAT:71: more than 70 items; the rest are ignored\n");
}

// Builds a table directly, in the order given, which the tests on first and last matches rely on.
// The list must not be longer than the table's records, as the index is not checked here.
ItemTable table_of(std::initializer_list<Expected> items) {
  ItemTable t;
  for (const Expected& e : items) {
    ItemRecord& r = t.records[t.item_count++];
    store_text(r.name, e.name);
    store_text(r.description, e.description);
    r.status = static_cast<std::int16_t>(e.status);
    r.weight = static_cast<std::int16_t>(e.weight);
    r.location = static_cast<std::int16_t>(e.location);
  }
  return t;
}

TEST(Items, ChangesReachEveryMatchQuestionsTheFirst) {
  ItemTable t = table_of({{"LAMP", "first", 1, 5, 12}, {"LAMP", "second", 0, 7, 13}});
  set_item_location(t, "lamp", 1000);  // converted
  EXPECT_EQ(t.records[0].location, 1000);
  EXPECT_EQ(t.records[1].location, 1000);
  // The two records now disagree, so the answers below show which one was asked: room 13 holds
  // only the second LAMP and gives 0.
  t.records[1].location = 13;
  EXPECT_EQ(item_at_location(t, "LAMP", 13), 0);  // only the first is asked
  EXPECT_EQ(item_at_location(t, "LAMP", 1000), 1);
  EXPECT_EQ(item_at_location(t, "lamp", 1000), 0);  // not converted
  EXPECT_EQ(item_not_ok(t, "LAMP"), 0);
  // A key that is not found counts as not OK, while its weight is 0.
  EXPECT_EQ(item_not_ok(t, "NONE"), 1);
  EXPECT_EQ(item_weight(t, "lamp"), 5);
  EXPECT_EQ(item_weight(t, "NONE"), 0);

  set_item_description(t, "LAMP", "lit");
  EXPECT_EQ(field_text(t.records[1].description), "lit");
  set_item_description(t, "lamp", "unchanged");  // compared as given
  EXPECT_EQ(field_text(t.records[0].description), "lit");
  // 150 characters are cut to the 100 that the field keeps as text.
  set_item_description(t, "LAMP", std::string(150, 'x'));
  EXPECT_EQ(field_text(t.records[0].description), std::string(100, 'x'));
}

TEST(Items, StatusWordIsTheReverseOfTheLoader) {
  const std::pair<const char*, int> cases[] = {{"OK", 0}, {"ok", 0}, {"BROKEN", 1}, {"", 1}};
  for (const auto& [word, status] : cases) {
    // The records start with opposite statuses, so whichever word is given, one of them has to
    // change for both to match.
    ItemTable t = table_of({{"LAMP", "", 1, 5, 12}, {"LAMP", "", 0, 5, 12}});
    set_item_status(t, "lamp", word);
    EXPECT_EQ(t.records[0].status, status) << word;
    EXPECT_EQ(t.records[1].status, status) << word;
  }
}

TEST(Items, DescriptionsAndCarriedWeight) {
  FixtureWorld world(PlainFiles{});
  EngineInWorld w(world);
  // The percent sign must come out as written, not be taken as a format. Both lamps are carried
  // and weigh 5 + 30 = 35; the rope lies in room 3 and adds nothing.
  w.engine.items = table_of({{"LAMP", "A lamp 100%.", 1, 5, 1000},
                             {"ROPE", "A rope.", 1, 8, 3},
                             {"LAMP", "Another lamp.", 1, 30, 1000}});
  print_item_description(w.engine, "lamp");
  EXPECT_EQ(w.console.output(), "A lamp 100%.\nAnother lamp.\n");
  recompute_carried_weight(w.engine);
  EXPECT_EQ(w.engine.state.carried_weight, 35);
}

TEST(Items, DisplayForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"LAMP", "Lamp"}, {"OLD LAMP", "Old lamp"}, {"x", "X"}, {"R2-D2", "R2-d2"}, {"", ""}};
  for (const auto& [in, out] : cases) {
    std::string text = in;
    // Only the first character is raised and the letters after it are lowered, even after a blank
    // or a hyphen; an empty text stays empty.
    display_form(text);
    EXPECT_EQ(text, out);
  }
}

TEST(Items, RecordImageAtItsOffsets) {
  ItemRecord r;
  store_text(r.name, "LAMPLIGHTER");
  store_text(r.name, "LAMP");  // strcpy-like: the rest of the longer key stays
  store_text(r.description, "Lit.");
  r.status = 1;
  r.weight = 300;
  r.location = -2;
  std::array<unsigned char, ITEM_RECORD_SIZE> expected{};
  const char name[] = "LAMP\0IGHTER";
  std::copy(name, name + 11, expected.begin());
  const char description[] = "Lit.";
  // The name takes bytes 0 to 14, so the description starts at 15; its 100 characters and NUL end
  // just before the status at 116.
  std::copy(description, description + 4, expected.begin() + 15);
  expected[116] = 1;
  expected[118] = 0x2C;
  expected[119] = 0x01;
  expected[120] = 0xFE;
  expected[121] = 0xFF;
  EXPECT_EQ(r.encode(), expected);
  // Decoding must keep the leftover "IGHTER" behind the NUL, or the image would not come back
  // unchanged.
  EXPECT_EQ(ItemRecord::decode(expected.data()).encode(), expected);
}

}  // namespace
}  // namespace kadrune::testing
