// The real kadrune-check and kadrune-test binaries: arguments, exit codes,
// what they print, and the sample world, which checks clean and plays its
// walkthrough, whether given as sources or scrambled by the build.
#include <gtest/gtest.h>

#include <string>

#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

// Both helpers start the real binary as a process of its own and hand back its exit code, standard
// output and standard error separately, so a test can tell a report from a complaint. The
// arguments fill the first member of ProgramSetup and the others keep their defaults.
ProgramRun check(std::vector<std::string> arguments) {
  return run_program(KADRUNE_CHECK_BINARY, ProgramSetup{std::move(arguments)});
}
// Takes its words in the order of the command line: options, then the world folder, then the
// script.
ProgramRun walk(std::vector<std::string> arguments) {
  return run_program(KADRUNE_TEST_BINARY, ProgramSetup{std::move(arguments)});
}

TEST(CheckProgram, TheSampleWorldChecksCleanAsSourcesAndAsDataFiles) {
  // The loop variable is a std::string, not auto, because the expected texts below are joined to
  // it with +.
  for (const std::string folder : {KADRUNE_SAMPLE_SOURCES, KADRUNE_SAMPLE_WORLD}) {
    ProgramRun run = check({folder});
    EXPECT_EQ(run.exit_code, 0) << folder;
    EXPECT_EQ(run.out, "kadrune-check: " + folder + ": 0 errors, 0 warnings\n");
    EXPECT_EQ(run.err, "");
  }
}

// Exit code 1 stands for a world that was read and has errors; 2 is kept for arguments that cannot
// be used.
TEST(CheckProgram, ErrorsGiveExitCodeOneAndPathsAnEditorOpens) {
  TempFolder folder;
  // The world is copied so that the sample itself stays unchanged. Only the top level is copied:
  // copy_file throws on a subfolder.
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_SAMPLE_SOURCES)) {
    std::filesystem::copy_file(entry.path(), folder.path() / entry.path().filename());
  }
  // This must follow the copying, since copy_file without options throws when the target already
  // exists. The new text puts DIED in its fifth line, after the three lines of the SOUTH rule and
  // the DIG condition, hence the :5: expected below.
  write_file(folder.path() / "28.DAT",
             "?OWL \"SOUTH\"\n*UUL 27\n.\n?OWL \"DIG\"\n*PRI \"NOBODY DIED HERE YET.\"\n.\n");
  ProgramRun run = check({folder.path().string()});
  EXPECT_EQ(run.exit_code, 1);
  const std::string dir = folder.path().string();
  // The temporary folder's name differs from run to run, so the expected text is built from it.
  // The whole output is compared, which also shows that the other copied files add no finding.
  EXPECT_EQ(run.out, dir +
                         "/28.DAT:5: error: DIE in the word DIED of the text ends the game "
                         "before the PRI is carried out: action codes are found anywhere in an "
                         "action line; write such words in lower case\n"
                         "kadrune-check: " +
                         dir + ": 1 error, 0 warnings\n");
}

TEST(CheckProgram, ArgumentsItCannotUse) {
  ProgramRun none = check({});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err, "kadrune-check: no world folder given; usage: kadrune-check [--] DIR\n");
  ProgramRun missing = check({"/nonexistent/world"});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_EQ(missing.err, "kadrune-check: the world folder /nonexistent/world cannot be found\n");
  // Asking for help succeeds without a folder, although an empty command line gives 2.
  EXPECT_EQ(check({"--help"}).exit_code, 0);
  EXPECT_EQ(check({"--frobnicate", "x"}).exit_code, 2);
  // A word of the command line is shown quoted, its control bytes never sent
  // to the terminal.
  ProgramRun odd = check({"-\x1B[2J", "x"});
  EXPECT_EQ(odd.exit_code, 2);
  // The single escape byte comes back as the four characters \x1B, while the printable [2J after
  // it is shown as it is.
  EXPECT_EQ(odd.err, "kadrune-check: unknown option '-\\x1B[2J'; usage: kadrune-check [--] DIR\n");
}

TEST(TestProgram, TheSampleWalkthroughPassesWithItsCoverage) {
  for (const std::string folder : {KADRUNE_SAMPLE_SOURCES, KADRUNE_SAMPLE_WORLD}) {
    // Both forms of the world must give the same line numbers and readable rule text. Conditions
    // and actions count as separate rule lines: five in GP.DAT, two in 28.DAT and two in 29.DAT
    // make the 9.
    ProgramRun run = walk({"--coverage", folder, KADRUNE_SAMPLE_WALKTHROUGH});
    // Rule lines that never fired are only reported; they do not make the run fail.
    EXPECT_EQ(run.exit_code, 0) << run.out;
    // The notice on the mill door (28.DAT:16-17) is not read on the way.
    EXPECT_EQ(run.out, "kadrune-test: 9 of 45 rule lines never fired\n" + folder +
                           "/GP.DAT:3: ?OWL \"TIME\"?ALT\n" + folder +
                           "/GP.DAT:5: ?CPI \"SCORE\"\n" + folder + "/GP.DAT:6: *INFO\n" +
                           folder + "/GP.DAT:12: ?NOT\n" + folder +
                           "/GP.DAT:13: *PRI \"Nothing happens.\"\n" + folder +
                           "/28.DAT:16: ?CPI \"NOTICE\"\n" + folder +
                           "/28.DAT:17: *DIS \"notice.txt\"\n" + folder +
                           "/29.DAT:17: ?OWL \"WEST\"\n" + folder + "/29.DAT:18: *UUL 27\n" +
                           "kadrune-test: " + KADRUNE_SAMPLE_WALKTHROUGH +
                           ": 9 commands, 14 checks passed\n");
  }
}

TEST(TestProgram, AFailureGivesExitCodeOne) {
  TempFolder folder;
  write_file(folder.path() / "walk.txt", "> north\nroom 29\n");
  ProgramRun run = walk({KADRUNE_SAMPLE_SOURCES, (folder.path() / "walk.txt").string()});
  EXPECT_EQ(run.exit_code, 1);
  // A failed check is reported on standard output, with the command's output behind a bar and no
  // summary line after it.
  EXPECT_EQ(run.out,
            (folder.path() / "walk.txt").string() +
                ":2: failure: after \"> north\" (line 1): the room is 28, not 29\n"
                "output of \"> north\":\n"
                "  |\n"
                "  | A silent water mill stands over a dry race. A long notice is nailed to "
                "the\n"
                "  | mill door. The crossroads are "
                "south.\n"
                "  | Rope, Millstone are here.\n");
}

TEST(TestProgram, ScriptsAndArgumentsItCannotUse) {
  TempFolder folder;
  write_file(folder.path() / "walk.txt", "> look\nsees x\n");
  ProgramRun bad = walk({KADRUNE_SAMPLE_SOURCES, (folder.path() / "walk.txt").string()});
  EXPECT_EQ(bad.exit_code, 2);
  // An error in the script begins with the script's path and line, where a usage error begins with
  // the program's name.
  EXPECT_EQ(bad.err, (folder.path() / "walk.txt").string() + ":2: unknown check sees\n");
  ProgramRun none = walk({KADRUNE_SAMPLE_SOURCES});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err,
            "kadrune-test: a world folder and a script are needed; usage: kadrune-test "
            "[--coverage] [--] WORLD SCRIPT\n");
}

// The sample game has a Color.DAT: a room change is checked as a player sees
// it, and a report never sends a display string to the author's terminal.
TEST(TestProgram, ExactChecksPassOnTheSampleGamesRoomChanges) {
  TempFolder folder;
  const std::string script = (folder.path() / "walk.txt").string();
  // A run of lines beginning with a bar is one check: the five after "> s" and the one after "> n"
  // make the 2 checks counted below. The first bar stands for the empty line that opens the
  // output.
  write_file(script,
             "> s\n"
             "| \n"
             "| A long, draughty corridor, lined with the portraits of headmasters long\n"
             "| dead. The library is to the north, Form Four's classroom to the west, and\n"
             "| the entrance hall to the east.\n"
             "| To the south is the door of the headmistress's study. It is shut and locked.\n"
             "> n\n"
             "| Lantern, Book are here.\n");
  ProgramRun passed = walk({KADRUNE_SCHOOL_WORLD, script});
  EXPECT_EQ(passed.exit_code, 0) << passed.out;
  EXPECT_EQ(passed.out, "kadrune-test: " + script + ": 2 commands, 2 checks passed\n");
  write_file(script, "> s\n| x\n");
  ProgramRun failed = walk({KADRUNE_SCHOOL_WORLD, script});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.out,
            script +
                ":2: failure: after \"> s\" (line 1): the output is not the one expected\n"
                "output of \"> s\":\n"
                "  |\n"
                "  | A long, draughty corridor, lined with the portraits of headmasters long\n"
                "  | dead. The library is to the north, Form Four's classroom to the west, and\n"
                "  | the entrance hall to the east.\n"
                "  | To the south is the door of the headmistress's study. It is shut and "
                "locked.\n");
}

// A misspelt name is found before any command is played.
TEST(TestProgram, AMisspeltNameIsFoundBeforePlay) {
  TempFolder folder;
  const std::string script = (folder.path() / "walk.txt").string();
  write_file(script, "> n\n> s\nflag DESKOPN 1\n");
  ProgramRun run = walk({KADRUNE_SCHOOL_WORLD, script});
  // The misspelt flag counts as a script that cannot be used, not as a failed check, so the code
  // is 2 and the message goes to standard error.
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.out, "");
  // DESKOPN lacks one E of DESKOPEN, near enough for the program to suggest the world's own name.
  EXPECT_EQ(run.err, script + ":3: flag: the world has no flag DESKOPN (did you mean DESKOPEN?)\n");
}

}  // namespace
}  // namespace kadrune::testing
