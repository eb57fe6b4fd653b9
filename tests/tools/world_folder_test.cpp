// A world folder as the tools read it: only the world's own files, each as
// far as the engine uses it, and what stands under a name that holds no file.
#include "world_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "datafiles/data_catalogue.h"
#include "engine.h"
#include "platform/console.h"
#include "platform/data_directory.h"
#include "platform/save_files.h"
#include "support/fixture_world.h"
#include "world/items.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

// The files' names as the tools read them.
std::set<std::string> names_read(const tools::WorldFolder& world) {
  std::set<std::string> names;
  for (const tools::WorldFile& file : world.files()) names.insert(file.name);
  return names;
}

TEST(WorldFolder, OnlyTheWorldsOwnFilesAreRead) {
  FixtureWorld world("spine");
  world.remove("GP.DAT");
  world.put("gp.dat", "?OWL \"READ\"\n*DIS \"Letter.txt\"\n.\n");
  world.put("28.DAT", "?OWL \"READ\"\n*PRI \"x\"\n*DIS \"map.txt\"\n.\n");
  world.put("LETTER.TXT", "Dear reader,\n");
  world.put("map.txt", "N\n");
  world.put("notes.txt", "an unrelated file\n");  // named by no DIS
  world.put("027.DAT", "no room is named so\n");
  world.put(".hidden", "\n");
  fs::create_directory(world.folder() / "old");
  auto read = tools::WorldFolder::read(world.folder(), ScrambleKey());
  ASSERT_TRUE(read.ok()) << read.reason();
  EXPECT_EQ(names_read(**read),
            (std::set<std::string>{"27.DAT", "28.DAT", "General.DAT", "Init.DAT", "Item.DAT",
                                   "LETTER.TXT", "Person.DAT", "Puzzle.DAT", "Total.DAT",
                                   "Trash.DAT", "gp.dat", "map.txt"}));
}

// Of a table's file the engine reads the lines its table holds and the one
// that tells it is full: the tools read no more, and their engine loads
// what the engine on the disk loads, with the same notes.
TEST(WorldFolder, ATablesFileIsReadAsFarAsTheEngineUsesIt) {
  FixtureWorld world("spine");
  std::string items;
  for (int i = 0; i < 75; ++i) items += "THING" + std::to_string(i) + " \"A thing.\" OK 1 27\n";
  world.put("Item.DAT", items + std::string(1 << 20, 'x') + "\n");
  auto read = tools::WorldFolder::read(world.folder(), ScrambleKey());
  ASSERT_TRUE(read.ok()) << read.reason();
  const tools::WorldFile* file = (*read)->find("Item.DAT");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->cut);
  EXPECT_EQ(file->stored.size(), catalogue_entry(DataFileKind::Items).most_bytes_used());
  EXPECT_EQ((*read)->plain_text("Item.DAT"), items);  // its whole lines

  DiskDataDirectory disk(world.folder());
  DiskSaveFiles saves(world.folder());
  auto load = [&](DataDirectory& data) {
    ScriptedConsole console;
    auto engine = std::make_unique<Engine>(console, data, saves);
    load_items(*engine, engine->items);
    return std::to_string(engine->items.item_count) + " items; " + console.warnings();
  };
  EXPECT_EQ(load(**read), "70 items; Item.DAT:71: more than 70 items; the rest are ignored\n");
  EXPECT_EQ(load(**read), load(disk));
}

// A start-up script or a text page is read whole: one larger than the
// engine reads is refused, unread.
TEST(WorldFolder, AFileReadWholeThatIsLargerThanTheEngineReadsIsRefused) {
  for (const char* name : {"Init.DAT", "page.txt"}) {
    SCOPED_TRACE(name);
    FixtureWorld world("spine");
    world.put("GP.DAT", "?OWL \"READ\"\n*DIS \"page.txt\"\n.\n");
    world.put(name, "");
    ASSERT_EQ(::truncate((world.folder() / name).c_str(), off_t{2} << 30), 0);
    auto read = tools::WorldFolder::read(world.folder(), ScrambleKey());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.reason(), std::string(name) + " in " + world.folder().string() +
                                 " is larger than 16 MiB, the most the engine reads of such a "
                                 "file");
  }
}

// Names of the world that hold no file are not opened (a pipe is not waited
// on, a device never read) and are told as what they are, by the checker
// too.
TEST(WorldFolder, ANameThatHoldsNoFileIsToldAsWhatItIs) {
  FixtureWorld world("spine");
  world.remove("Item.DAT");
  world.remove("Person.DAT");
  world.remove("27.DAT");
  fs::create_symlink("/dev/zero", world.folder() / "Item.DAT");
  ASSERT_EQ(::mkfifo((world.folder() / "person.dat").c_str(), 0600), 0);
  fs::create_directory(world.folder() / "27.DAT");
  auto read = tools::WorldFolder::read(world.folder(), ScrambleKey());
  ASSERT_TRUE(read.ok()) << read.reason();
  tools::WorldFolder& folder = **read;
  EXPECT_FALSE(folder.exists("Item.DAT"));
  EXPECT_EQ(folder.kind_of_entry("ITEM.DAT"), "a link to /dev/zero, a device");
  EXPECT_EQ(folder.kind_of_entry("Person.DAT"), "a named pipe (FIFO)");
  EXPECT_EQ(folder.kind_of_entry("Total.DAT"), std::nullopt);  // a file
  EXPECT_EQ(folder.kind_of_entry("Color.DAT"), std::nullopt);  // nothing there

  std::vector<std::string> report;
  for (const check::Diagnostic& d : check::check_world(folder).diagnostics) {
    if (d.line == 0) report.push_back(d.file + ": " + d.message);
  }
  EXPECT_EQ(report,
            (std::vector<std::string>{
                "Item.DAT: the file is a link to /dev/zero, a device, not a file; the game cannot "
                "start without it",
                "Person.DAT: the file is a named pipe (FIFO), not a file; the game cannot start "
                "without it",
                "27.DAT: the start room's file is a folder, not a file; the game waits for the "
                "alternate disk before it shows anything"}));
}

TEST(WorldFolder, TheCheckerTellsWhatStandsUnderARoomsName) {
  FixtureWorld world("spine");
  world.put("27.DAT", "?OWL \"NORTH\"\n*UUL 28\n.\n");
  ASSERT_EQ(::mkfifo((world.folder() / "28.DAT").c_str(), 0600), 0);
  auto read = tools::WorldFolder::read(world.folder(), ScrambleKey());
  ASSERT_TRUE(read.ok()) << read.reason();
  std::vector<std::string> errors;
  for (const check::Diagnostic& d : check::check_world(**read).diagnostics) {
    if (d.severity == check::Severity::Error) {
      errors.push_back(d.file + ":" + std::to_string(d.line) + ": " + d.message);
    }
  }
  EXPECT_EQ(errors, std::vector<std::string>{
                        "27.DAT:2: UUL leads to room 28, whose file 28.DAT is a named pipe (FIFO), "
                        "not a file: the game waits for the alternate disk there"});
}

}  // namespace
}  // namespace kadrune::testing
