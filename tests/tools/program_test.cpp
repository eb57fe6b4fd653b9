// The real kadrune binary: its command line, settings, exit codes and piped
// input.
#include <gtest/gtest.h>

#include <fstream>

#include "shell/debug_commands.h"
#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

const std::string ERASE_WAIT = "\b \b\b \b\b \b\b \b\b \b\b \b";

ProgramRun kadrune(ProgramSetup setup) { return run_program(KADRUNE_BINARY, setup); }

TEST(Program, PlaysAWorldFromPipedInput) {
  FixtureWorld world("spine");
  ProgramRun run =
      kadrune({.arguments = {"--data", world.folder().string()}, .input = "wait\nquit\ny\n"});
  EXPECT_EQ(run.out, "[Wait]" + ERASE_WAIT +
                         "\n - Monday,  5:26 Am\n>Time passes...\n"
                         "\n - Monday,  5:36 Am\n>Type [Y]es to quit, [N]o to contine.\n>"
                         "\nBye!\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, DataFilesDefaultToTheCurrentFolder) {
  FixtureWorld world("spine");
  ProgramRun run = kadrune({.input = "", .folder = world.folder()});
  EXPECT_EQ(run.out, "[Wait]" + ERASE_WAIT + "\n - Monday,  5:26 Am\n>\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, SampleWorldShowsTheWaitMarkerAndTheFirstPrompt) {
  ProgramRun run = kadrune({.arguments = {"--data", KADRUNE_SAMPLE_WORLD}, .input = "quit\ny\n"});
  EXPECT_NE(run.out.find("[Wait]" + ERASE_WAIT), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(" - Monday,  5:26 Am\n>"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, ASaveFolderKeepsEverySaveInside) {
  FixtureWorld world("spine");
  TempFolder saves, elsewhere;
  const std::string ask = "\nInsert save diskette and enter SAVE FileName\n";
  ProgramRun run = kadrune(
      {.arguments = {"--save-dir", saves.path().string(), "--data", world.folder().string()},
       .input = "save\ngame\nsave\n../game\nsave\nsub/game\n",
       .folder = elsewhere.path()});
  EXPECT_EQ(run.out, "[Wait]" + ERASE_WAIT + "\n - Monday,  5:26 Am\n>" + ask +
                         "(Default is KADRUNE)>\nSaving...\n\n - Monday,  5:28 Am\n>" + ask +
                         "(Default is GAME)>\nSaving...\n\n - Monday,  5:30 Am\n>" + ask +
                         "(Default is )>\nSaving...\nNot saved: SUB/GAME is not a plain file name "
                         "(one without / or \\) in the save folder.\n\n - Monday,  5:32 Am\n>\n");
  EXPECT_EQ(run.exit_code, 0);
  // "../game" is cut at its first full stop: the empty name's set.
  for (const char* name : {"GAME.USR", "GAME.DAT", ".USR", ".DAT"}) {
    EXPECT_TRUE(std::filesystem::exists(saves.path() / name)) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

TEST(Program, MissingDataFilesAreNamed) {
  FixtureWorld world("spine");
  world.remove("Item.DAT");
  world.remove("Trash.DAT");
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string()}});
  EXPECT_EQ(run.err, "kadrune: missing data files in " + world.folder().string() +
                         ": Item.DAT, Trash.DAT\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.exit_code, 1);
}

TEST(Program, RefusesWhatItCannotUse) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  struct Case {
    ProgramSetup setup;
    int exit_code;
    std::string err_start;
  };
  const Case cases[] = {
      {{.arguments = {"--data", "/nonexistent/kadrune"}},
       1,
       "kadrune: the data folder /nonexistent/kadrune cannot be found\n"},
      {{.arguments = {"--data", data, "--save-dir", data + "/Item.DAT"}},
       1,
       "kadrune: the save folder " + data + "/Item.DAT cannot be found\n"},
      {{.arguments = {"--data", data}, .settings = {{"KADRUNE_SCRAMBLE_KEY", "TOOSHORT"}}},
       1,
       "kadrune: KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters\n"},
      {{.arguments = {"--data", data}, .settings = {{"KADRUNE_DEBUG_DIGEST", "0xZZ"}}},
       1,
       "kadrune: KADRUNE_DEBUG_DIGEST must be a number"},
  };
  for (const Case& c : cases) {
    ProgramRun run = kadrune(c.setup);
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_EQ(run.err.substr(0, c.err_start.size()), c.err_start);
    EXPECT_EQ(run.out, "");
  }
}

TEST(Program, DebugDigestSettingUnlocksThePassPhrase) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  // CRC-16/XMODEM of "SECRET" is 0xA1ED; the phrase is upper-cased first.
  for (const char* digest : {"0xA1ED", "41453"}) {
    ProgramRun run = kadrune({.arguments = {"--data", data, "secret"},
                              .input = "bddcr\n",
                              .settings = {{"KADRUNE_DEBUG_DIGEST", digest}}});
    EXPECT_NE(run.out.find(">Room twenty-seven: a clearing.\n"), std::string::npos) << run.out;
  }
  ProgramRun locked = kadrune({.arguments = {"--data", data, "secret"},
                               .input = "bddcr\n",
                               .settings = {{"KADRUNE_DEBUG_DIGEST", std::nullopt}}});
  EXPECT_EQ(locked.out.find("Room twenty-seven"), std::string::npos);
}

TEST(Program, HelpAndVersion) {
  for (const char* option : {"--help", "-h"}) {
    ProgramRun help = kadrune({.arguments = {option}});
    EXPECT_EQ(help.exit_code, 0) << option;
    EXPECT_EQ(
        help.out.rfind(
            "Usage: kadrune [--data DIR] [--save-dir DIR] [--help] [--version] [--] [PASSPHRASE]\n",
            0),
        0u)
        << option;
    EXPECT_EQ(help.err, "") << option;
  }
  for (const char* option : {"--version", "-V"}) {
    ProgramRun version = kadrune({.arguments = {option}});
    EXPECT_EQ(version.exit_code, 0) << option;
    EXPECT_EQ(version.out, std::string("kadrune ") + KADRUNE_VERSION + "\n") << option;
    EXPECT_EQ(version.err, "") << option;
  }
}

TEST(Program, CommandLineItCannotUseIsOneLineOnStandardErrorAndExitTwo) {
  // Each is refused before the settings and the data folder are looked at,
  // so the broken key and the world beside each case change nothing.
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  const std::string usage =
      "; usage: kadrune [--data DIR] [--save-dir DIR] [--help] [--version] [--] [PASSPHRASE]\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"-v"}, "unknown option '-v'"},
      {{"--bogus", "--data", data}, "unknown option '--bogus'"},
      {{"--data", data, "-secret"}, "unknown option '-secret'"},
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"-\x1B[2J"}, "unknown option '-\\x1B[2J'"},
      {{"--version=2"}, "--version takes no value"},
      {{"--data"}, "--data needs a folder"},
      {{"--data="}, "--data needs a folder"},
      {{"--save-dir"}, "--save-dir needs a folder"},
      {{"--data", data, "one", "two"}, "extra argument 'two' (one pass phrase at most)"},
      {{"--data", data, "--", "one", "two"}, "extra argument 'two' (one pass phrase at most)"},
  };
  for (const auto& [arguments, error] : cases) {
    std::string trace;
    for (const auto& a : arguments) trace += "[" + a + "]";
    SCOPED_TRACE(trace);
    ProgramRun run = kadrune({.arguments = arguments,
                              .input = "quit\ny\n",
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "TOOSHORT"}}});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err, "kadrune: " + error + usage);
    EXPECT_EQ(run.out, "");
  }
}

TEST(Program, DataFolderInOneWordAndAPassPhraseThatBeginsWithADash) {
  FixtureWorld world("spine");
  ProgramRun run =
      kadrune({.arguments = {"--data=" + world.folder().string(), "--", "-secret"},
               .input = "bddcr\n",
               .settings = {{"KADRUNE_DEBUG_DIGEST", std::to_string(pass_digest("-SECRET"))}}});
  EXPECT_NE(run.out.find(">Room twenty-seven: a clearing.\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, AnotherKeyReadsFilesScrambledWithIt) {
  // A world scrambled with the built-in key read with another key gives a
  // garbled Color.DAT; its first string is no longer the plain text.
  FixtureWorld world("spine");
  world.put("Color.DAT", "<st>\n<hi>\n<in>\n<no>\n");
  ProgramRun same = kadrune({.arguments = {"--data", world.folder().string()}});
  EXPECT_EQ(same.out.rfind("<no><hi>[Wait]<no>", 0), 0u);
  ProgramRun other = kadrune({.arguments = {"--data", world.folder().string()},
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "ZYXWVUTSRQPONMLKJIHGFEDC"}}});
  EXPECT_NE(other.out.rfind("<no>", 0), 0u);
  EXPECT_EQ(other.exit_code, 0);
}

TEST(Program, SavedGamesGoToTheCurrentFolderAndAFailedSaveKeepsTheEarlierSet) {
  FixtureWorld world("spine");
  TempFolder here;
  ProgramRun first = kadrune({.arguments = {"--data", world.folder().string()},
                              .input = "save\nold\nquit\ny\n",
                              .folder = here.path()});
  ASSERT_EQ(first.exit_code, 0);
  const char* extensions[] = {".USR", ".ITM", ".TCH", ".PZL", ".DAT"};
  std::map<std::string, std::string> saved;
  for (const char* ext : extensions) {
    saved[ext] = read_file(here.path() / (std::string("OLD") + ext));
    EXPECT_FALSE(saved[ext].empty()) << ext;
  }
  // A limit on the size of written files makes the 8540-byte item table
  // fail to be written, whoever runs the test.
  ProgramRun second = run_program(
      "/bin/sh", {.arguments = {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" --data \"$1\"",
                                KADRUNE_BINARY, world.folder().string()},
                  .input = "wait\nsave\nold\nquit\ny\n",
                  .folder = here.path()});
  EXPECT_NE(second.out.find("\nSaving...\nNot saved: cannot write OLD.ITM (File too large). Any "
                            "earlier saved game of that name is unchanged.\n"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(second.exit_code, 0);
  for (const char* ext : extensions) {
    EXPECT_EQ(read_file(here.path() / (std::string("OLD") + ext)), saved[ext]) << ext;
  }
  // No half-written file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(here.path()))
    ++files;
  EXPECT_EQ(files, 5);
}

TEST(Program, AnEndlessTypedLineCostsNoMoreMemoryThanItsKeptPart) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  ProgramRun small = kadrune({.arguments = {"--data", data}, .input = "wait\n"});
  // 64 MiB of one line without a line feed, then the end of input; written
  // in pieces, so that the test itself holds none of it.
  TempFolder input;
  {
    std::ofstream out(input.path() / "line", std::ios::binary);
    const std::string piece(1u << 20, 'a');
    for (int i = 0; i < 64; ++i) out << piece;
  }
  ProgramRun huge = kadrune({.arguments = {"--data", data}, .input_file = input.path() / "line"});
  EXPECT_EQ(huge.exit_code, 0);
  EXPECT_LT(huge.peak_memory_kib, small.peak_memory_kib + 8 * 1024)
      << "small run: " << small.peak_memory_kib << " KiB";
}

TEST(Program, AMissingRoomFileIsNamedToTheAuthorOnce) {
  FixtureWorld world("spine");
  world.remove("27.DAT");
  // The alternate-disk request is answered twice, then the input ends.
  ProgramRun run = kadrune({.arguments = {"--data", world.folder().string()}, .input = "\n\n"});
  EXPECT_EQ(run.err, "kadrune: 27.DAT: no such room file in " + world.folder().string() + "\n");
  const std::string ask = "Insert alternate disk into default drive and tap [Return].\n>";
  EXPECT_EQ(run.out, ask + ask + ask + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Program, DataFilesThatAreNotScrambledAreNamed) {
  FixtureWorld world("spine");
  const std::string data = world.folder().string();
  ProgramRun right = kadrune({.arguments = {"--data", data}});
  EXPECT_EQ(right.err, "");
  // The same world as plain sources: every file written as it is.
  TempFolder plain;
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_FIXTURES_DIR "/spine")) {
    std::filesystem::copy_file(entry.path(), plain.path() / entry.path().filename());
  }
  ProgramRun unscrambled = kadrune({.arguments = {"--data", plain.path().string()}});
  EXPECT_EQ(unscrambled.err.substr(0, unscrambled.err.find('\n') + 1),
            "kadrune: the data files in " + plain.path().string() +
                " are plain text, not scrambled; prepare them with: kadrune-pack --dir " +
                plain.path().string() + " OUTPUT-FOLDER\n");
  FixtureWorld larger("every_code");
  ProgramRun wrong = kadrune({.arguments = {"--data", larger.folder().string()},
                              .settings = {{"KADRUNE_SCRAMBLE_KEY", "ZYXWVUTSRQPONMLKJIHGFEDC"}}});
  EXPECT_EQ(wrong.err.substr(0, wrong.err.find('\n') + 1),
            "kadrune: the data files in " + larger.folder().string() +
                " do not descramble to a world with this key; were they scrambled with "
                "another key (KADRUNE_SCRAMBLE_KEY)?\n");
}

}  // namespace
}  // namespace kadrune::testing
