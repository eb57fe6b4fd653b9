#include "script/script_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

const std::string ERASE_WAIT = "\b \b\b \b\b \b\b \b\b \b\b \b";

std::vector<std::string> lines_of(const ScriptTable& table) {
  return {table.lines.begin(), table.lines.begin() + table.count};
}

TEST(ScriptTable, RoomFileLinesAsStored) {
  FixtureWorld world(
      PlainFiles{{"5.DAT", "?CPI \"OPEN\"\r\n*PRI \"Hi\"\n.\nno line feed"}, {"127.DAT", ""}});
  EngineInWorld l(world);
  EXPECT_EQ(room_file_name_for(5), "5.DAT");
  EXPECT_EQ(room_file_name_for(127), "127.DAT");
  load_room_script(l.engine, "5.DAT");
  // Line feeds are kept, carriage returns before them dropped, and the last
  // line without a line feed is not stored.
  EXPECT_EQ(lines_of(l.engine.room_script),
            (std::vector<std::string>{"?CPI \"OPEN\"\n", "*PRI \"Hi\"\n", ".\n"}));
  EXPECT_EQ(l.console.output(), "[Wait]" + ERASE_WAIT);
  load_room_script(l.engine, "127.dat");
  EXPECT_EQ(l.engine.room_script.count, 0);
  EXPECT_EQ(l.console.warnings(), "");
}

TEST(ScriptTable, LongLineIsReadAsTwoEntries) {
  std::string line(100, 'x');
  FixtureWorld world(PlainFiles{{"1.DAT", line + "\n"}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  ASSERT_EQ(l.engine.room_script.count, 2);
  EXPECT_EQ(l.engine.room_script.lines[0], std::string(88, 'x'));
  // The second piece is descrambled from key position 0 again.
  EXPECT_EQ(l.engine.room_script.lines[1].size(), 13u);
  EXPECT_NE(l.engine.room_script.lines[1], std::string(12, 'x') + "\n");
  EXPECT_EQ(l.console.warnings(),
            "1.DAT:1: line longer than 87 characters; it is read in pieces\n");
}

TEST(ScriptTable, ShorterRoomAfterLongerOneAndTheCapacity) {
  std::string many, few;
  for (int i = 0; i < 410; ++i) many += "line " + std::to_string(i) + "\n";
  for (int i = 0; i < 20; ++i) few += "short " + std::to_string(i) + "\n";
  FixtureWorld world(PlainFiles{{"1.DAT", many}, {"2.DAT", few}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  EXPECT_EQ(l.engine.room_script.count, 400);
  EXPECT_EQ(l.engine.room_script.lines[399], "line 399\n");
  EXPECT_EQ(l.console.warnings(), "1.DAT:401: more than 400 script lines; the rest is ignored\n");
  load_room_script(l.engine, "2.DAT");
  EXPECT_EQ(l.engine.room_script.count, 20);
  EXPECT_EQ(l.engine.room_script.lines[19], "short 19\n");
  EXPECT_EQ(l.engine.room_script.lines[20], "line 20\n");  // left as it was, never read
}

TEST(ScriptTable, GeneralScriptHasNoMarker) {
  FixtureWorld world(PlainFiles{{"GP.DAT", "?ALT\n*INIT\n.\n"}});
  EngineInWorld l(world);
  load_general_script(l.engine);
  EXPECT_EQ(lines_of(l.engine.general_script),
            (std::vector<std::string>{"?ALT\n", "*INIT\n", ".\n"}));
  EXPECT_EQ(l.console.output(), "");
}

TEST(ScriptTable, ARoomFileThatCannotBeOpenedIsReported) {
  FixtureWorld world(PlainFiles{{"3.DAT", "?ALT\n.\n"}});
  EngineInWorld l(world, "", {.failing_open = "3.DAT", .error = EACCES});
  load_room_script(l.engine, "3.DAT");
  EXPECT_EQ(l.engine.room_script.count, 0);
  EXPECT_EQ(l.console.output(), "[Wait]" + ERASE_WAIT);
  EXPECT_EQ(l.console.warnings(), "3.DAT: the room file cannot be opened; the room has no rules\n");
}

// Writes the file anew with the given text and gives it the modification
// time it had before; when the size stays too, nothing a stat tells changes.
void rewrite_keeping_the_time(FixtureWorld& world, const std::string& name,
                              const std::string& plain) {
  std::filesystem::path path = world.folder() / name;
  auto when = std::filesystem::last_write_time(path);
  world.put(name, plain);
  std::filesystem::last_write_time(path, when);
}

const std::string ROOM_ONE = "?ALT\n*PRI \"one\"\n.\n";
const std::string ROOM_TWO = "?ALT\n*PRI \"two\"\n.\n";  // the same size

TEST(ScriptTable, AnUnchangedRoomFileIsNotReadAgain) {
  FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
  EngineInWorld l(world);
  load_room_script(l.engine, "5.DAT");
  // Changed so that no stat can tell: the table keeps what it read, which
  // shows the file was not read again.
  rewrite_keeping_the_time(world, "5.DAT", ROOM_TWO);
  load_room_script(l.engine, "5.DAT");
  EXPECT_EQ(lines_of(l.engine.room_script),
            (std::vector<std::string>{"?ALT\n", "*PRI \"one\"\n", ".\n"}));
  // The marker and its erasure are shown as for every load.
  EXPECT_EQ(l.console.output(), "[Wait]" + ERASE_WAIT + "[Wait]" + ERASE_WAIT);
}

TEST(ScriptTable, AChangedRoomFileIsReadAgain) {
  struct Case {
    const char* change;
    std::function<void(FixtureWorld&, Engine&)> apply;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"another size",
       [](FixtureWorld& w, Engine&) { rewrite_keeping_the_time(w, "5.DAT", "?ALT\n.\n"); },
       {"?ALT\n", ".\n"}},
      {"another modification time",
       [](FixtureWorld& w, Engine&) {
         std::filesystem::path path = w.folder() / "5.DAT";
         auto when = std::filesystem::last_write_time(path);
         w.put("5.DAT", ROOM_TWO);
         std::filesystem::last_write_time(path, when + std::chrono::seconds(1));
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"another room file loaded in between",
       [](FixtureWorld& w, Engine& e) {
         w.put("6.DAT", "?ALT\n");
         rewrite_keeping_the_time(w, "5.DAT", ROOM_TWO);
         load_room_script(e, "6.DAT");
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
      {"the table changed by hand",
       [](FixtureWorld& w, Engine& e) {
         rewrite_keeping_the_time(w, "5.DAT", ROOM_TWO);
         set_script(e.room_script, {"x"});
       },
       {"?ALT\n", "*PRI \"two\"\n", ".\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
    EngineInWorld l(world);
    load_room_script(l.engine, "5.DAT");
    c.apply(world, l.engine);
    load_room_script(l.engine, "5.DAT");
    EXPECT_EQ(lines_of(l.engine.room_script), c.lines);
  }
}

TEST(ScriptTable, ARoomFileThatToldTheAuthorSomethingIsReadAndToldAgain) {
  std::string many;
  for (int i = 0; i < 401; ++i) many += "line " + std::to_string(i) + "\n";
  FixtureWorld world(PlainFiles{{"1.DAT", many}});
  EngineInWorld l(world);
  load_room_script(l.engine, "1.DAT");
  load_room_script(l.engine, "1.DAT");
  EXPECT_EQ(l.console.warnings(),
            "1.DAT:401: more than 400 script lines; the rest is ignored\n"
            "1.DAT:401: more than 400 script lines; the rest is ignored\n");
}

TEST(ScriptTable, ARoomFileGoneSinceItWasReadBringsTheAlternateDiskRequest) {
  FixtureWorld world(PlainFiles{{"5.DAT", ROOM_ONE}});
  EngineInWorld l(world, "\n");
  load_room_script(l.engine, "5.DAT");
  world.remove("5.DAT");
  l.console.on_read([&](int) { world.put("5.DAT", ROOM_TWO); });
  load_room_script(l.engine, "5.DAT");
  EXPECT_EQ(l.console.output(),
            "[Wait]" + ERASE_WAIT +
                "Insert alternate disk into default drive and tap [Return].\n>" + "[Wait]" +
                ERASE_WAIT);
  EXPECT_EQ(l.console.warnings(),
            "kadrune: 5.DAT: no such room file in " + world.folder().string() + "\n");
  EXPECT_EQ(lines_of(l.engine.room_script),
            (std::vector<std::string>{"?ALT\n", "*PRI \"two\"\n", ".\n"}));
}

TEST(RoomTotal, FirstLineOfTotalDat) {
  struct Case {
    const char* plain;
    int total;
    bool warned;
  };
  const Case cases[] = {{"120\n", 120, false}, {"120", 120, false}, {"  7 rooms\nx\n", 7, false},
                        {"", 0, true},         {"none\n", 0, true}, {"-3\n", -3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    FixtureWorld world(PlainFiles{{"Total.DAT", c.plain}});
    EngineInWorld l(world);
    load_room_total(l.engine);
    EXPECT_EQ(l.engine.room_total, c.total);
    EXPECT_EQ(!l.console.warnings().empty(), c.warned);
  }
}

}  // namespace
}  // namespace kadrune::testing
