// Whole games of the school world, "The Last Bell", played on the real kadrune
// binary with piped input: the walkthrough that wins, one that wins after a
// player's detours, one that dies, and one that is saved halfway and finished
// after a restore in a new process. The
// typed input and the whole expected output of each game are files in
// tests/walkthroughs/, compared byte for byte (colour strings, erased markers,
// bell characters and all).
#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

const std::filesystem::path WALKTHROUGHS = KADRUNE_WALKTHROUGHS_DIR;

std::string walkthrough_file(const std::string& name) {
  std::filesystem::path path = WALKTHROUGHS / name;
  if (!std::filesystem::exists(path)) ADD_FAILURE() << "missing " << path;
  return read_file(path);
}

// Plays the school world with the input of NAME.in in FOLDER, the current
// folder of the game and so the place of its saved games. A line typed after
// the last command shows up in the output if the game did not end where the
// walkthrough says it ends.
ProgramRun play_school(const std::string& name, const std::filesystem::path& folder) {
  return run_program(KADRUNE_BINARY, {.arguments = {"--data", KADRUNE_SCHOOL_WORLD},
                                      .input = walkthrough_file(name + ".in") + "look\n",
                                      .folder = folder});
}

void expect_transcript(const ProgramRun& run, const std::string& name) {
  EXPECT_EQ(run.out, walkthrough_file(name + ".out")) << "the transcript of " << name << ".in";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(SchoolWalkthrough, RingsTheBellAndGetsBackToBedInTime) {
  TempFolder here;
  expect_transcript(play_school("win", here.path()), "win");
}

// The plain sources of the world, played with --plain, give the packed
// world's game byte for byte.
TEST(SchoolWalkthrough, ThePlainSourcesPlayTheWinningGameAsThePackedWorld) {
  TempFolder here;
  ProgramRun run = run_program(
      KADRUNE_BINARY, {.arguments = {"--plain", "--data", KADRUNE_SCHOOL_SOURCES},
                       .input = walkthrough_file("win.in") + "look\n",
                       .folder = here.path()});
  expect_transcript(run, "win");
}

// The trace of the rules goes to its file: the screen, byte for byte, is
// the one played without it. The game ends inside its last evaluation (the
// STOP of the epilogue), so the trace ends with that action.
TEST(SchoolWalkthrough, TheTraceOfTheWinningGameLeavesItsScreenAsItIs) {
  TempFolder here;
  ProgramRun run = run_program(
      KADRUNE_BINARY, {.arguments = {"--data", KADRUNE_SCHOOL_WORLD, "--trace", "win.trace"},
                       .input = walkthrough_file("win.in") + "look\n",
                       .folder = here.path()});
  expect_transcript(run, "win");
  std::string trace = read_file(here.path() / "win.trace");
  EXPECT_TRUE(trace.starts_with("== 27.DAT: room rules for \"\" at Monday,  5:24 Am\n27.DAT:2: "))
      << trace.substr(0, 200);
  EXPECT_TRUE(trace.ends_with("\n31.DAT:123: action: *INFO\n31.DAT:124: action: *STOP\n"))
      << trace.substr(trace.size() > 200 ? trace.size() - 200 : 0);
}

// The winning game with a player's detours at its end: HELP, lines the story
// has no words for (answered with a pointer to HELP), lines whose words it
// knows but that make no sense here (a quip), LOOK in a room seen before and
// a WAIT; the bed is still reached before the rising bell at eight.
TEST(SchoolWalkthrough, AnExplorerIsToldTheWordsAndStillHasTimeForBed) {
  TempFolder here;
  expect_transcript(play_school("explore", here.path()), "explore");
}

TEST(SchoolWalkthrough, FallsThroughTheAtticFloorInTheDark) {
  TempFolder here;
  expect_transcript(play_school("die", here.path()), "die");
}

TEST(SchoolWalkthrough, SavedHalfwayAndFinishedAfterARestoreInANewProcess) {
  TempFolder here;
  expect_transcript(play_school("save", here.path()), "save");
  for (const char* extension : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
    EXPECT_TRUE(std::filesystem::exists(here.path() / (std::string("HALF") + extension)))
        << extension;
  }
  expect_transcript(play_school("restore", here.path()), "restore");
}

}  // namespace
}  // namespace kadrune::testing
