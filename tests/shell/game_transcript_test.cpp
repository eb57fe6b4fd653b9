// The transcript of whole games: the text the player is shown and each typed
// line after its prompt, without display strings and erased pause markers,
// in the file whenever the game waits; the game's own output unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/transcript.h"
#include "shell/turn_loop.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

struct LoggedRun {
  std::string screen;
  std::string warnings;
  std::vector<std::string> file_at_reads;  // the transcript file at every read
  std::string file;                        // and after the game
};

LoggedRun play_with_transcript(const FixtureWorld& world, const std::string& input,
                               const std::filesystem::path& file) {
  Outcome<TranscriptFile> opened = TranscriptFile::open(file.string());
  EXPECT_TRUE(opened.ok()) << opened.reason();
  LoggedRun run;
  ScriptedConsole screen(input);
  screen.on_read([&](int) {
    run.file_at_reads.push_back(std::filesystem::exists(file) ? read_file(file) : "");
  });
  TempFolder saves_folder;
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(saves_folder.path());
  {
    TranscriptConsole transcript(screen, std::move(*opened));
    auto engine = std::make_unique<Engine>(transcript, data, saves);
    EXPECT_EQ(run_game(*engine), 0);
  }
  run.screen = screen.output();
  run.warnings = screen.warnings();
  run.file = read_file(file);
  return run;
}

TEST(GameTranscript, HoldsWhatWasShownAndTypedAndIsWrittenAtEveryRead) {
  FixtureWorld world("spine");
  world.put("Color.DAT", "<st>\n<hi>\n<in>\n<no>\n");
  world.put("27.DAT", "Clearing\n?OWL \"REST\"\n*MOR\n*PRI \"Rested.\"\n.\n");
  TempFolder folder;
  // A key for the pause, a save under the default name, a QUIT refused, and
  // the end of input at the prompt.
  const std::string input = "rest\n save\n\nquit\nn\n";
  LoggedRun run = play_with_transcript(world, input, folder.path() / "game.log");

  const std::vector<std::string> pieces = {
      "\n - Monday,  5:26 Am\n>",  // the prompt, waiting for a command
      "rest\n",                    // at the pause, the marker's line is held back
      "Rested.\n\n - Monday,  5:28 Am\n>",
      "save\n\nInsert save diskette and enter SAVE FileName\n(Default is KADRUNE)>",
      "\n\nSaving...\n\n - Monday,  5:30 Am\n>",
      "quit\nType [Y]es to quit, [N]o to contine.\n>",
      "n\n\n - Monday,  5:32 Am\n>",
      "\n",  // after the end of input, when the game is over
  };
  std::string expected;
  std::vector<std::string> expected_at_reads;
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    expected += pieces[i];
    expected_at_reads.push_back(expected);
  }
  EXPECT_EQ(run.file_at_reads, expected_at_reads);
  EXPECT_EQ(run.file, expected + pieces.back());
  // What the game shows is what it shows without a transcript.
  EXPECT_EQ(run.screen, play(world, input).output);
  EXPECT_EQ(run.warnings, "");
}

// The transcript is plain text: the bell before a note of points, an escape,
// a backspace or another control byte in the game's text or in a typed line
// is left out; tabs, line feeds and bytes from 128 up stay as they were.
TEST(GameTranscript, HoldsNoControlBytesButTabsAndLineFeeds) {
  FixtureWorld world("spine");
  world.put("27.DAT",
            "Clearing\n"
            "?OWL \"SING\"\n*INP 5\n.\n"
            "?OWL \"HUM\"\n*PRI \"la\tlal\x1b[1m\xC3\xA9\bh\x7f\x01!\"\n.\n");
  TempFolder folder;
  LoggedRun run =
      play_with_transcript(world, "sing\nhum\n\x1b[Ah\r\xE9\tm\x07\r\n", folder.path() / "game.log");
  EXPECT_EQ(run.file,
            "\n - Monday,  5:26 Am\n>sing\n"
            "Note: your point total just went up by 5.\n"
            "\n - Monday,  5:28 Am\n>hum\n"
            "la\tlal[1m\xC3\xA9h!\n"
            "\n - Monday,  5:30 Am\n>[Ah\xE9\tm\n"
            "\n - Monday,  5:32 Am\n>\n");
  // The screen has them all.
  EXPECT_NE(run.screen.find("\aNote: your point total"), std::string::npos);
  EXPECT_NE(run.screen.find("la\tlal\x1b[1m\xC3\xA9\bh\x7f\x01!"), std::string::npos);
}

TEST(GameTranscript, IsAppendedToAnEarlierOne) {
  FixtureWorld world("spine");
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "game.log";
  write_file(file, "earlier game\n");
  LoggedRun run = play_with_transcript(world, "quit\ny\n", file);
  EXPECT_EQ(run.file,
            "earlier game\n"
            "\n - Monday,  5:26 Am\n>quit\nType [Y]es to quit, [N]o to contine.\n>y\n\nBye!\n");
}

// A transcript that cannot be written is named once; the game goes on.
TEST(GameTranscript, AFileThatCannotBeWrittenIsNamedOnce) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
  FixtureWorld world("spine");
  Outcome<TranscriptFile> full = TranscriptFile::open("/dev/full");
  ASSERT_TRUE(full.ok()) << full.reason();
  ScriptedConsole screen("wait\nquit\ny\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(world.folder());
  {
    TranscriptConsole transcript(screen, std::move(*full));
    auto engine = std::make_unique<Engine>(transcript, data, saves);
    EXPECT_EQ(run_game(*engine), 0);
  }
  EXPECT_EQ(screen.output(), play(world, "wait\nquit\ny\n").output);
  EXPECT_EQ(screen.warnings(),
            "kadrune: the transcript /dev/full cannot be written: No space left on device\n");
}

}  // namespace
}  // namespace kadrune::testing
