// The real kadrune binary saving: killed at every system call of a save, and
// two games saving one name at once. strace stops the game at a chosen call
// (it sends SIGKILL as the call is entered) and slows the disk's syncs down
// so that two saves overlap.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

const std::set<std::string> FIVE_FILES = {"GAME.DAT", "GAME.ITM", "GAME.PZL", "GAME.TCH",
                                          "GAME.USR"};
// The calls a save makes to change the disk, and the writes around them.
const std::vector<std::string> CALLS = {"openat", "write", "fsync", "renameat", "renameat2",
                                        "rename", "unlinkat", "flock"};

// strace's path, found as the shell finds it.
std::string strace() {
  static const std::string path = [] {
    std::string found;
    if (const char* folders = std::getenv("PATH")) {
      std::stringstream list(folders);
      for (std::string folder; found.empty() && std::getline(list, folder, ':');) {
        if (std::filesystem::exists(folder + "/strace")) found = folder + "/strace";
      }
    }
    return found;
  }();
  return path;
}

bool strace_works() {
  static const bool works =
      run_program("/bin/sh", {.arguments = {"-c", "strace -o /dev/null true"}}).exit_code == 0;
  return works;
}

std::string set_in(const std::filesystem::path& folder) {
  std::string all;
  for (const std::string& name : FIVE_FILES) all += read_file(folder / name) + "|";
  return all;
}

std::string joined(const std::vector<std::string>& words, const std::string& between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

struct Game {
  FixtureWorld world{"every_code"};
  // Plays the world with saves in the folder, run by the program that
  // wrapper names with its arguments, if any.
  ProgramRun play(const std::filesystem::path& saves, const std::string& input,
                  std::vector<std::string> wrapper = {}) const {
    std::vector<std::string> arguments(wrapper.begin() + (wrapper.empty() ? 0 : 1), wrapper.end());
    if (!wrapper.empty()) arguments.emplace_back(KADRUNE_BINARY);
    for (const std::string& word :
         {std::string("--data"), world.folder().string(), std::string("--save-dir"),
          saves.string()}) {
      arguments.push_back(word);
    }
    return run_program(wrapper.empty() ? std::string(KADRUNE_BINARY) : wrapper.front(),
                       {.arguments = arguments, .input = input});
  }
};

// The game that saves GAME over an earlier set, and what the next game finds.
const std::string EARLIER = "save\ngame\n";
const std::string SAVING = "wait\nwait\nsave\ngame\n";
const std::string CHECK = "restore\ngame\ninfo\nsave\ngame\n";

TEST(SaveProgram, KilledAtEveryCallOfASaveTheNextGameFindsTheEarlierOrTheNewSet) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Game game;
  TempFolder earlier, saved, scratch, work;
  game.play(earlier.path(), EARLIER);
  game.play(saved.path(), EARLIER);
  game.play(saved.path(), SAVING);
  // What the next game shows after a kill: one of the two.
  const std::string after_earlier = game.play(earlier.path(), CHECK).out;
  const std::string after_saved = game.play(saved.path(), CHECK).out;
  ASSERT_NE(after_earlier, after_saved);
  auto fresh = [&] {
    std::filesystem::remove_all(scratch.path());
    std::filesystem::create_directory(scratch.path());
    game.play(scratch.path(), EARLIER);
  };

  // The calls of the save, as a traced run makes them: from the lock taken
  // to the lock let go, numbered for each call by its count from the start.
  fresh();
  const std::filesystem::path log = work.path() / "save.strace";
  game.play(scratch.path(), SAVING, {strace(), "-qq", "-o", log.string(), "-e", "trace=" + joined(CALLS, ",")});
  std::ifstream in(log);
  std::map<std::string, int> counts;
  std::vector<std::pair<std::string, int>> points;
  bool in_save = false;
  for (std::string line; std::getline(in, line);) {
    const std::string call = line.substr(0, line.find('('));
    const int nth = ++counts[call];
    if (line.find(".GAME.lock") != std::string::npos) in_save = call != "unlinkat";
    if (in_save || line.find(".GAME.lock") != std::string::npos) points.emplace_back(call, nth);
  }
  ASSERT_GT(points.size(), 40u);

  // The sanitized game starts some ten times slower: there every fourth
  // call is enough, as the engine's own test kills the save in process at
  // every step under the sanitizers.
#ifdef KADRUNE_SANITIZED
  std::vector<std::pair<std::string, int>> some;
  for (std::size_t i = 0; i < points.size(); i += 4) some.push_back(points[i]);
  points = some;
#endif
  int old_sets = 0, new_sets = 0, bad = 0;
  for (const auto& [call, nth] : points) {
    SCOPED_TRACE(call + " " + std::to_string(nth));
    fresh();
    ProgramRun killed =
        game.play(scratch.path(), SAVING,
                  {strace(), "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                   "inject=" + call + ":signal=KILL:when=" + std::to_string(nth)});
    EXPECT_EQ(killed.exit_code, -1);  // killed
    // Start-up alone completes or undoes the save.
    EXPECT_EQ(game.play(scratch.path(), "").exit_code, 0);
    EXPECT_EQ(names_in(scratch.path()), FIVE_FILES);
    ProgramRun next = game.play(scratch.path(), CHECK);
    EXPECT_EQ(next.err, "");
    if (next.out == after_earlier) {
      ++old_sets;
    } else if (next.out == after_saved) {
      ++new_sets;
    } else {
      ++bad;
      ADD_FAILURE() << "neither set:\n" << next.out;
    }
    EXPECT_EQ(names_in(scratch.path()), FIVE_FILES);
  }
  EXPECT_GT(old_sets, 0);
  EXPECT_GT(new_sets, 0);
  std::cout << "killed at " << points.size() << " calls: " << old_sets << " earlier sets, "
            << new_sets << " new sets, " << bad << " neither\n";
}

TEST(SaveProgram, TwoGamesSavingOneNameAtOnceNeverMix) {
  if (!strace_works()) GTEST_SKIP() << "strace is not installed or cannot trace here";
  Game game;
  TempFolder first, second, shared, work;
  game.play(first.path(), EARLIER);
  game.play(second.path(), SAVING);
  const std::string first_set = set_in(first.path()), second_set = set_in(second.path());
  const std::string inputs = (work.path() / "race").string();
  std::ofstream(inputs + ".1") << EARLIER;
  std::ofstream(inputs + ".2") << SAVING;
  // Each sync takes 5 ms longer, so that each save lasts some 50 ms.
  auto one = [&](const std::string& n) {
    return "strace -qq -o " + inputs + ".log" + n +
           " -e trace=flock -e inject=fsync:delay_enter=5000 " + KADRUNE_BINARY + " --data " +
           game.world.folder().string() + " --save-dir " + shared.path().string() + " < " +
           inputs + "." + n + " > " + inputs + ".out" + n;
  };
  const std::string race = one("1") + " & " + one("2") + " & wait";
  const int races = 12;
  int firsts = 0, seconds = 0, waited = 0;
  for (int i = 0; i < races; ++i) {
    SCOPED_TRACE("race " + std::to_string(i));
    ASSERT_EQ(run_program("/bin/sh", {.arguments = {"-c", race}}).exit_code, 0);
    for (const char* n : {"1", "2"}) {
      std::ifstream out(inputs + ".out" + n);
      std::stringstream shown;
      shown << out.rdbuf();
      EXPECT_EQ(shown.str().find("Not saved"), std::string::npos) << shown.str();
      std::ifstream log(inputs + ".log" + n);
      std::stringstream calls;
      calls << log.rdbuf();
      if (calls.str().find("EAGAIN") != std::string::npos) ++waited;
    }
    const std::string set = set_in(shared.path());
    EXPECT_TRUE(set == first_set || set == second_set) << "a mixed set";
    firsts += set == first_set;
    seconds += set == second_set;
    EXPECT_EQ(names_in(shared.path()), FIVE_FILES);
  }
  std::cout << races << " races: " << firsts << " ended with the first game's set, " << seconds
            << " with the second's, " << races - firsts - seconds << " mixed; one game waited for "
            << "the other in " << waited << "\n";
}

}  // namespace
}  // namespace kadrune::testing
