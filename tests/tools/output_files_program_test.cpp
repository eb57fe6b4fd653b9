// The real kadrune binary's trace and transcript files: refused where they
// could destroy a file of the world or of a saved game, never emptied before
// the world is read, never waited on, and failing writes that end nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/fixture_world.h"
#include "support/run_program.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

ProgramRun kadrune(const ProgramSetup& setup) { return run_program(KADRUNE_BINARY, setup); }

// What each option calls its file in a message, and how it names it.
std::string refused(const std::string& option, const std::string& file, const std::string& why) {
  return option == "--trace"
             ? "kadrune: the trace file '" + file + "' cannot be opened: " + why + "\n"
             : "kadrune: the transcript " + file + " cannot be opened: " + why + "\n";
}

TEST(OutputFiles, AFileThatCouldBeOneOfTheWorldOrOfASavedGameIsRefused) {
  const std::string in_data = "it lies in the data folder, whose files it could destroy";
  const std::string in_saves = "in the save folder that name could be part of a saved game";
  for (const std::string option : {"--trace", "--transcript"}) {
    FixtureWorld world("spine");
    TempFolder here, saves, elsewhere;
    const std::string data = world.folder().string();
    std::filesystem::create_symlink(world.folder() / "GP.DAT", elsewhere.path() / "link.txt");
    write_file(here.path() / "GAME.USR", "a saved game's state");
    write_file(saves.path() / "old.pzl", "a saved game's flags");
    // Another name of the same file is the file itself.
    std::filesystem::create_hard_link(world.folder() / "GP.DAT", elsewhere.path() / "hard.txt");
    std::filesystem::create_hard_link(here.path() / "GAME.USR", elsewhere.path() / "game.txt");
    struct Case {
      std::vector<std::string> arguments;
      std::string file, why;
    };
    const Case cases[] = {
        {{}, data + "/GP.DAT", in_data},
        {{}, data + "/27.DAT", in_data},
        {{}, data + "/notes.txt", in_data},  // not there before, and not left behind
        {{}, (elsewhere.path() / "link.txt").string(), in_data},
        {{}, (elsewhere.path() / "hard.txt").string(), in_data},
        {{}, "GAME.USR", in_saves},
        {{}, (elsewhere.path() / "game.txt").string(), in_saves},
        {{}, "new.Itm", in_saves},
        {{"--save-dir", saves.path().string()}, saves.path().string() + "/old.pzl", in_saves},
        {{"--save-dir", saves.path().string()}, saves.path().string() + "/NEW.tch", in_saves},
    };
    const std::set<std::string> world_files = names_in(world.folder());
    const std::string room = read_file(world.folder() / "GP.DAT");
    for (const Case& c : cases) {
      SCOPED_TRACE(option + " " + c.file);
      std::vector<std::string> arguments = c.arguments;
      for (const std::string& word : {std::string("--data"), data, option, c.file}) {
        arguments.push_back(word);
      }
      ProgramRun run = kadrune({.arguments = arguments, .input = "", .folder = here.path()});
      EXPECT_EQ(run.err, refused(option, c.file, c.why));
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.exit_code, 2);
    }
    EXPECT_EQ(names_in(world.folder()), world_files);
    EXPECT_EQ(read_file(world.folder() / "GP.DAT"), room);
    EXPECT_EQ(read_file(here.path() / "GAME.USR"), "a saved game's state");
    EXPECT_EQ(names_in(here.path()), (std::set<std::string>{"GAME.USR"}));
    // Beside a save folder elsewhere, the current folder's names are free.
    ProgramRun run = kadrune({.arguments = {"--data", data, "--save-dir", saves.path().string(),
                                            option, "GAME.DAT"},
                              .input = "",
                              .folder = here.path()});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(here.path() / "GAME.DAT"));
  }
}

TEST(OutputFiles, AFifoThatNoProgramReadsIsRefusedAtOnce) {
  FixtureWorld world("spine");
  TempFolder here;
  const std::string fifo = (here.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string option : {"--trace", "--transcript"}) {
    ProgramRun run =
        kadrune({.arguments = {"--data", world.folder().string(), option, fifo}, .input = ""});
    EXPECT_EQ(run.err, refused(option, fifo, "it is a FIFO that no program reads"));
    EXPECT_EQ(run.exit_code, 2);
  }
}

TEST(OutputFiles, ATraceIsEmptiedOnlyOnceTheWorldHasBeenRead) {
  FixtureWorld world("spine");
  TempFolder here;
  const std::filesystem::path trace = here.path() / "rules.txt";
  write_file(trace, "the trace of an earlier game\n");
  world.remove("GP.DAT");
  ProgramRun failed =
      kadrune({.arguments = {"--data", world.folder().string(), "--trace", trace.string()},
               .input = ""});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(read_file(trace), "the trace of an earlier game\n");
}

// Beyond the file-size limit a write fails as on a full disk: the game goes
// on, and the trace and transcript are told of as their failures always are.
TEST(OutputFiles, TheFileSizeLimitEndsNothing) {
  FixtureWorld world("spine");
  TempFolder here;
  std::string input;
  for (int i = 0; i < 40; ++i) input += "wait\nxyzzy\n";
  input += "quit\ny\n";
  const std::string data = world.folder().string();
  const std::string played = kadrune({.arguments = {"--data", data}, .input = input}).out;
  // Started as a shell starts it, the signal not ignored, under a limit of
  // one block of 512 bytes; what the game shows goes through pipes, which
  // no limit holds.
  auto* const disposition = ::signal(SIGXFSZ, SIG_DFL);
  ProgramRun run = run_program(
      "/bin/sh",
      {.arguments = {"-c",
                     "{ { ulimit -f 1; exec \"$0\" \"$@\"; } 2>&1 1>&3 3>&- | cat >&2; } 3>&1 | cat",
                     KADRUNE_BINARY, "--data", data, "--trace", "t.txt", "--transcript", "s.txt"},
       .input = input,
       .folder = here.path()});
  ::signal(SIGXFSZ, disposition);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, played);
  EXPECT_EQ(run.err,
            "kadrune: the transcript s.txt cannot be written: File too large\n"
            "kadrune: the trace file 't.txt' could not be written whole\n");
  EXPECT_EQ(std::filesystem::file_size(here.path() / "s.txt"), 512u);
}

}  // namespace
}  // namespace kadrune::testing
