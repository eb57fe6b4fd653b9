// The kadrune-solve binary: its arguments and exit codes, and the
// walkthrough it writes, played by the real game to the end.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/fixture_world.h"
#include "support/run_program.h"
#include "solve_big_world.h"
#include "tool_command_line.h"

namespace kadrune::testing {
namespace {

// All a descriptor gives until its end.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return text;  // the end, or EIO once a terminal's other side is closed
    }
  }
}

std::vector<char*> argv_of(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

int exit_code_of(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// At a terminal, the solver shows its progress on standard error, on one
// line written over itself; elsewhere it shows none (the other tests find
// standard error empty).
TEST(SolveProgram, ProgressIsShownAtATerminal) {
  FixtureWorld world("deadend");
  std::vector<std::string> arguments = {KADRUNE_SOLVE_BINARY, world.folder().string()};
  std::vector<char*> argv = argv_of(arguments);
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  const std::string shown = read_all(terminal);
  ::close(terminal);
  EXPECT_EQ(exit_code_of(child), 0);
  EXPECT_NE(shown.find("\rkadrune-solve: from the start: "), std::string::npos) << shown;
  EXPECT_NE(shown.find("won in 13 moves:"), std::string::npos) << shown;
}

// Ctrl-C stops the search, which then prints what it has found, says that
// it was interrupted, and exits with 130.
TEST(SolveProgram, AnInterruptedSearchReportsWhatItFound) {
  std::vector<std::string> arguments = {KADRUNE_SOLVE_BINARY, "--max-states", "1000000",
                                        "--max-turns", "1000000000", KADRUNE_SCHOOL_WORLD};
  std::vector<char*> argv = argv_of(arguments);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ::kill(child, SIGINT);
  const std::string report = read_all(out[0]);
  ::close(out[0]);
  EXPECT_EQ(exit_code_of(child), 130);
  EXPECT_TRUE(report.starts_with("no win found within the bounds\n"
                                 "dead ends: no dead end found within "))
      << report;
  EXPECT_NE(report.find("\ninterrupted: the searches stopped at Ctrl-C; this is what they had "
                        "found\nkadrune-solve: "),
            std::string::npos)
      << report;
}

// A world of 300 full rooms, a tenth of the largest measured by hand, with
// the bound of turns scaled down as much: the run ends at the bound, says
// so, and stays far below the memory the default bounds allow.
TEST(SolveProgram, AWorldOfManyFullRoomsEndsAtTheBounds) {
  TempFolder here;
  write_big_world(here.path() / "big", 300);
  ProgramRun run = run_program(
      KADRUNE_SOLVE_BINARY, {.arguments = {"--max-turns", "100000", (here.path() / "big").string()}});
  EXPECT_EQ(run.exit_code, 1) << run.err;
  EXPECT_TRUE(run.out.starts_with("no win found within the bounds\n")) << run.out;
  EXPECT_NE(run.out.find("\nbound: the searches stopped at 100000 turns played (--max-turns)\n"),
            std::string::npos);
#ifndef KADRUNE_SANITIZED
  // The sanitizers' shadow memory takes as much again.
  EXPECT_LT(run.peak_memory_kib, 400 * 1024);
#endif
}

TEST(SolveProgram, TheWalkthroughItWritesPlaysToTheEnd) {
  FixtureWorld world("solve");
  TempFolder here;
  ProgramRun solved = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--walkthrough", "win.txt", world.folder().string()}, .folder = here.path()});
  ASSERT_EQ(solved.exit_code, 0) << solved.err;
  EXPECT_TRUE(solved.out.starts_with("won in 5 moves:\n")) << solved.out;
  EXPECT_EQ(solved.err, "");
  // A line after the walkthrough would show if the game had not ended.
  ProgramRun played =
      run_program(KADRUNE_BINARY, {.arguments = {"--data", world.folder().string()},
                                   .input = read_file(here.path() / "win.txt") + "help\n"});
  EXPECT_EQ(played.exit_code, 0);
  EXPECT_TRUE(played.out.ends_with("You are free.\n")) << played.out;
  EXPECT_EQ(played.out.find("The gate wants a key."), std::string::npos);
}

TEST(SolveProgram, ArgumentsAndExitCodes) {
  FixtureWorld world("solve");
  const std::string dir = world.folder().string();
  FixtureWorld no_first_room("solve");
  no_first_room.remove("27.DAT");
  const std::string usage =
      "; usage: kadrune-solve [--max-states N] [--max-depth N] [--max-turns N] "
      "[--max-memory MIB] [--probe-states N] [--exact-time] [--jobs N] [--moves FILE] "
      "[--from FILE] [--walkthrough FILE] [--] DIR\n";
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    std::string out_starts;
    std::string err;
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: kadrune-solve [--max-states N]", ""},
      {{"--version"}, 0, "kadrune-solve 0.1.0\n", ""},
      {{"--max-depth", "3", dir}, 1, "no win found within the bounds\n", ""},
      {{"--fast", dir}, 2, "", "kadrune-solve: unknown option '--fast'" + usage},
      {{"--max-states", "0", dir}, 2, "",
       "kadrune-solve: --max-states takes a number from 1 to 8388608, not '0'" + usage},
      {{"--max-states", "100000000", dir}, 2, "",
       "kadrune-solve: --max-states takes a number from 1 to 8388608, not '100000000'" + usage},
      {{"--max-memory", "1", "--max-states", "10000", dir}, 2, "",
       "kadrune-solve: --max-states 10000 cannot fit in the memory bound of 1 MiB "
       "(--max-memory): a state takes at least 128 bytes, so at most 8192" + usage},
      {{"--probe-states", "9000", "--max-memory", "1", dir}, 2, "",
       "kadrune-solve: --probe-states 9000 cannot fit in the memory bound of 1 MiB "
       "(--max-memory): a state takes at least 128 bytes, so at most 8192" + usage},
      {{"--max-memory", "2048", dir}, 2, "",
       "kadrune-solve: --max-memory takes a number from 1 to 1024, not '2048'" + usage},
      {{"--max-turns", "-1", dir}, 2, "",
       "kadrune-solve: --max-turns takes a number from 1 to 1000000000, not '-1'" + usage},
      {{"--max-depth"}, 2, "", "kadrune-solve: --max-depth needs a value" + usage},
      {{}, 2, "", "kadrune-solve: one world folder is needed" + usage},
      {{"--jobs", "0", dir}, 2, "", "kadrune-solve: --jobs takes a number from 1 to 64, not '0'" + usage},
      {{"--moves", "missing.txt", dir}, 2, "",
       "kadrune-solve: the moves file: cannot open missing.txt: No such file or directory\n"},
      // The game asks for the alternate disk and waits: it has not ended.
      {{no_first_room.folder().string()}, 2, "",
       "kadrune: 27.DAT: no such room file in " + no_first_room.folder().string() +
           "\nkadrune-solve: the game waits at start-up for the alternate disk: the first "
           "room's file 27.DAT cannot be opened\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_program(KADRUNE_SOLVE_BINARY, {.arguments = c.arguments});
    std::string what = c.arguments.empty() ? "(no arguments)" : c.arguments[0];
    EXPECT_EQ(run.exit_code, c.exit_code) << what;
    EXPECT_TRUE(run.out.starts_with(c.out_starts)) << what << ": " << run.out;
    EXPECT_EQ(run.err, c.err) << what;
  }
}

// The usage names every bound with its default.
TEST(SolveProgram, TheHelpGivesTheBounds) {
  ProgramRun run = run_program(KADRUNE_SOLVE_BINARY, {.arguments = {"--help"}});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.out.find("  --max-states N    states of the search from the start (10000)\n"
                         "  --max-depth N     moves from the start (80)\n"
                         "  --max-turns N     turns played in all (2000000)\n"
                         "  --max-memory MIB  mebibytes of stored states, 1 to 1024 (512)\n"
                         "  --probe-states N  new states of each search from a state near the "
                         "start\n"
                         "                    (2000)\n"),
            std::string::npos)
      << run.out;
}

// The walkthrough replaces its file whole or not at all: one that cannot be
// put in place (a folder stands under its name) is reported and leaves the
// folder as it was; "-" names a file, since the report has standard output.
TEST(SolveProgram, AWalkthroughThatCannotBeWrittenIsReportedAndChangesNothing) {
  FixtureWorld world("solve");
  TempFolder here;
  std::filesystem::create_directory(here.path() / "win");
  ProgramRun blocked = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--walkthrough", "win", world.folder().string()}, .folder = here.path()});
  EXPECT_EQ(blocked.exit_code, 2);
  EXPECT_EQ(blocked.err, "kadrune-solve: the walkthrough: cannot replace win: Is a directory\n");
  EXPECT_TRUE(std::filesystem::is_empty(here.path() / "win"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(here.path()),
                          std::filesystem::directory_iterator()),
            1);
  ProgramRun dash = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--walkthrough", "-", world.folder().string()}, .folder = here.path()});
  EXPECT_EQ(dash.exit_code, 0) << dash.err;
  EXPECT_TRUE(dash.out.starts_with("won in 5 moves:\n  N\n")) << dash.out;
  EXPECT_EQ(read_file(here.path() / "-"), "N\nGET KEY\nS\nE\nOPEN GATE\n\n");
}

// The author's file of moves takes out GET KEY in any spelling (TAKE is a
// synonym of GET), so the key is never taken and no win is left; a command
// with a comma is left out with a note.
TEST(SolveProgram, AMovesFileChangesTheMoves) {
  FixtureWorld world("solve");
  TempFolder here;
  write_file(here.path() / "moves.txt", "# the author's moves\n-take key\nGET THE KEY\nN,S\n");
  ProgramRun run = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--moves", "moves.txt", world.folder().string()}, .folder = here.path()});
  EXPECT_EQ(run.exit_code, 1) << run.out;
  EXPECT_TRUE(run.out.starts_with("no win: every state the game can reach was explored\n"))
      << run.out;
  EXPECT_EQ(run.err, "not played: \"N,S\": a comma splits it into two turns\n");
}

// The sample game, from the hand-written winning walkthrough's last pause
// on: the solver finds the four moves that are left, and the walkthrough it
// writes, the given commands and the found ones with the pauses answered,
// plays the whole game as the hand-written one does, byte for byte.
TEST(SolveProgram, TheSampleGameEndsAsTheHandWrittenWalkthroughDoes) {
  const std::filesystem::path walkthroughs = KADRUNE_WALKTHROUGHS_DIR;
  std::string hand = read_file(walkthroughs / "win.in");
  std::size_t at = 0;
  for (int line = 0; line < 53; ++line) at = hand.find('\n', at) + 1;
  TempFolder here;
  write_file(here.path() / "from.txt", hand.substr(0, at));
  ProgramRun solved = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--max-depth", "4", "--from", "from.txt", "--walkthrough", "win.txt",
                     KADRUNE_SCHOOL_WORLD},
       .folder = here.path()});
  ASSERT_EQ(solved.exit_code, 0) << solved.out << solved.err;
  EXPECT_TRUE(solved.out.starts_with("won in 56 moves (the first 52 given by --from):\n"));
  EXPECT_EQ(solved.err, "");
  std::string written = read_file(here.path() / "win.txt");
  EXPECT_EQ(written.substr(0, at), hand.substr(0, at));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'),
            std::count(hand.begin(), hand.end(), '\n'));
  ProgramRun played = run_program(
      KADRUNE_BINARY, {.arguments = {"--data", KADRUNE_SCHOOL_WORLD}, .input = written});
  EXPECT_EQ(played.exit_code, 0);
  EXPECT_EQ(played.out, read_file(walkthroughs / "win.out"));
}

// The sample game from the start, within the default bounds: the
// exhaustive search runs out of them long before the win, the novelty
// search, stage by stage on the points, finds one, and its shortening
// brings it below the hand-written walkthrough's length. The walkthrough it
// writes plays the real game to its end, with the full score. On one
// thread the report is the same.
TEST(SolveProgram, TheSampleGameIsSolvedFromTheStart) {
  TempFolder here;
  ProgramRun solved = run_program(
      KADRUNE_SOLVE_BINARY,
      {.arguments = {"--walkthrough", "win.txt", KADRUNE_SCHOOL_WORLD}, .folder = here.path()});
  ASSERT_EQ(solved.exit_code, 0) << solved.out << solved.err;
  EXPECT_TRUE(solved.out.starts_with(
      "won in 53 moves (by the novelty search, shortened from 62: a shorter win may exist):\n"
      "  GET LANTERN\n  SOUTH\n  WEST\n  OPEN DESK\n  GET REGISTER\n"))
      << solved.out;
  EXPECT_NE(solved.out.find("\ndead ends: "), std::string::npos);
  EXPECT_EQ(solved.err, "");
  ProgramRun played = run_program(
      KADRUNE_BINARY, {.arguments = {"--data", KADRUNE_SCHOOL_WORLD},
                       .input = read_file(here.path() / "win.txt") + "help\n"});
  EXPECT_EQ(played.exit_code, 0);
  EXPECT_NE(played.out.find("                              THE END\n"), std::string::npos);
  auto commands = [](const std::string& walkthrough) {
    std::size_t typed = 0;
    for (const std::string& line : tools::lines_of(walkthrough)) typed += line.empty() ? 0 : 1;
    return typed;
  };
  EXPECT_LE(commands(read_file(here.path() / "win.txt")),
            commands(read_file(std::filesystem::path(KADRUNE_WALKTHROUGHS_DIR) / "win.in")));
  EXPECT_TRUE(played.out.ends_with("Total Moves...... : 53\n"
                                   "Current Room..... : The Dormitory\n"
                                   "Total Points..... : 100\n"
                                   "Current Insanity. : 1\n"))
      << played.out.substr(played.out.size() - std::min<std::size_t>(played.out.size(), 400));
#ifndef KADRUNE_SANITIZED
  // Under the sanitizers one thread would take some ten minutes.
  ProgramRun alone =
      run_program(KADRUNE_SOLVE_BINARY, {.arguments = {"--jobs", "1", KADRUNE_SCHOOL_WORLD}});
  auto report = [](const std::string& out) { return out.substr(0, out.rfind("kadrune-solve: ")); };
  EXPECT_EQ(report(alone.out), report(solved.out));
#endif
}

}  // namespace
}  // namespace kadrune::testing
