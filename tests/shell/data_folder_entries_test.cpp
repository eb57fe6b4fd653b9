// Whole games in a data folder whose names stand for no file (a folder, a
// named pipe, a link to a device) or for a file larger than the engine reads:
// the author is told what stands there, the player sees what the game shows
// for a missing file, byte for byte, and nothing is read to its end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

// What a test puts under a name, in place of a file.
struct Entry {
  const char* what;
  std::function<void(const fs::path&)> make;
  std::string told;  // as the author is told what it is
};

const Entry ENTRIES[] = {
    {"a folder", [](const fs::path& at) { fs::create_directory(at); }, "a folder"},
    {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); },
     "a named pipe (FIFO)"},
    {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); },
     "a link to /dev/zero, a device"},
};

// A file of that size that holds no data on disk.
void put_sparse(const fs::path& at, off_t size) {
  write_file(at, "");
  ASSERT_EQ(::truncate(at.c_str(), size), 0);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(DataFolderEntries, ARequiredFileThatIsNoFileIsToldAsWhatItIs) {
  for (const Entry& entry : ENTRIES) {
    SCOPED_TRACE(entry.what);
    FixtureWorld world("spine");
    world.remove("Item.DAT");
    entry.make(world.folder() / "Item.DAT");
    world.remove("GP.DAT");
    GameRun run = play(world, "QUIT\ny\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    const std::string dir = world.folder().string();
    EXPECT_EQ(run.warnings, "kadrune: missing data file in " + dir + ": GP.DAT; Item.DAT in " +
                                dir + " is " + entry.told + ", not a file\n");
  }
}

// The player is asked for the alternate disk, as for a missing file; the
// author learns why the file is not taken.
TEST(DataFolderEntries, ARoomFileThatIsNoFileBringsTheAlternateDiskRequest) {
  for (const Entry& entry : ENTRIES) {
    SCOPED_TRACE(entry.what);
    FixtureWorld world("spine");
    world.put("27.DAT", "?OWL \"NORTH\"\n*UUL 28\n.\n");
    entry.make(world.folder() / "28.DAT");
    GameRun run = play(world, "north\n\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.output, WAIT_MARK + prompt(monday_am("5:26")) + DISK_ASK + DISK_ASK + "\n");
    EXPECT_EQ(run.warnings, "kadrune: 28.DAT in " + world.folder().string() + " is " +
                                entry.told + ", not a room file\n");
  }
}

// A start-up script or a text page is read to its end, so a larger one than
// the engine reads is refused unread: the start in one line, the page shows
// nothing.
TEST(DataFolderEntries, AStartUpScriptLargerThanTheEngineReadsStopsTheStartUnread) {
  FixtureWorld world("spine");
  put_sparse(world.folder() / "Init.DAT", off_t{2} << 30);
  const auto start = std::chrono::steady_clock::now();
  GameRun run = play(world, "QUIT\ny\n");
  EXPECT_LT(seconds_since(start), 2.0);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.warnings, "kadrune: Init.DAT in " + world.folder().string() +
                              " is larger than 16 MiB, the most the engine reads of such a file\n");
}

TEST(DataFolderEntries, ATextPageLargerThanTheEngineReadsShowsNothing) {
  FixtureWorld world("spine");
  world.put("27.DAT", "?OWL \"READ\"\n*DIS \"big.txt\"\n*PRI \"Read.\"\n.\n");
  put_sparse(world.folder() / "big.txt", (off_t{16} << 20) + 1);
  GameRun run = play(world, "read\n");
  EXPECT_EQ(run.output, WAIT_MARK + prompt(monday_am("5:26")) + "Read.\n" +
                            prompt(monday_am("5:28")) + "\n");
  EXPECT_EQ(run.warnings,
            "big.txt: the text file named by DIS is larger than 16 MiB, the most the engine reads "
            "of such a file; nothing of it is shown\n");
}

}  // namespace
}  // namespace kadrune::testing
