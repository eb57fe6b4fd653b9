// kadrune-test's runner: the script format, the output as shown, the checks
// of output and state, the first failure with its command, and coverage.
#include "walkthrough.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "script_names.h"
#include "support/fixture_world.h"
#include "world_folder.h"

namespace kadrune::testing {
namespace {

// A room with a lamp and a door, and a room behind the door.
const std::map<std::string, std::string> WORLD = {
    {"Total.DAT", "30\n"},
    {"Init.DAT", "*UUS ALIVE\n*SCR \"Hall\"\n"},
    {"Puzzle.DAT", "DOOR\n"},
    {"Item.DAT", "LAMP \"A brass lamp.\" OK 5 27\n"},
    {"Person.DAT", "ANNA \"Anna\" ALIVE 1 *5:30:28 \n"},
    {"General.DAT", "N NORTH\n"},
    {"Trash.DAT", "THE\n"},
    {"GP.DAT", "?OWL \"JUMP\"\n*PRI \"You jump.\"\n*DIE\n.\n"},
    {"27.DAT",
     "?OWL \"LOOK\"\n*PRI \"A hall.\"\n*DRI\n.\n?OWL \"OPEN\"\n*SET DOOR 1\n*INP 5\n.\n"
     "?OWL \"NORTH\"?TPS DOOR 1\n*UUL 28\n.\n?OWL \"SING\"\n*PRI \"La.\"\n.\n"},
    {"28.DAT", "?OWL \"\"\n*SCR \"Yard\"\n.\n?OWL \"LOOK\"\n*PRI \"A yard.\"\n.\n"},
};

struct Played {
  walkthrough::Result result;
  std::string error;  // the script could not be read
};

Played play(const std::string& script, bool coverage = false,
            const std::map<std::string, std::string>& more = {}) {
  TempFolder folder;
  for (const auto& [name, text] : WORLD) write_file(folder.path() / name, text);
  for (const auto& [name, text] : more) write_file(folder.path() / name, text);
  auto world = tools::WorldFolder::read(folder.path(), ScrambleKey());
  EXPECT_TRUE(world.ok());
  auto parsed = walkthrough::parse_script(script, "t.txt");
  if (!parsed) return Played{{}, parsed.reason()};
  walkthrough::Options options;
  options.coverage = coverage;
  return Played{walkthrough::run_script(**world, *parsed, "t.txt", options), ""};
}

TEST(Walkthrough, AsShownAppliesBackspacesAndDropsTheBell) {
  EXPECT_EQ(walkthrough::as_shown("[Wait]\b \b\b \b\b \b\b \b\b \b\b \bA yard.\n"), "A yard.\n");
  EXPECT_EQ(walkthrough::as_shown("\aNote: 5.\n"), "Note: 5.\n");
  EXPECT_EQ(walkthrough::as_shown("[More]\b\b\b\b\b\b      \b\b\b\b\b\bon\n"), "on\n");
}

TEST(Walkthrough, AWholeGamePasses) {
  Played run = play(
      "# the start shows the hall\n"
      "| A hall.\n"
      "| Lamp is here.\n"
      "room 27\n"
      "> get lamp\n"
      "item LAMP USER\n"
      "> open\n"
      "flag DOOR 1\n"
      "points 5\n"
      "contains your point total just went up by 5\n"
      "> north\n"
      "room 28\n"
      "| \n"
      "| A yard.\n"
      "| Anna just arrived here.\n"
      "matches ^A y.rd\\.$\n"
      "lacks hall\n"
      "moves 3\n"
      "alive yes\n"
      "person ANNA ROOM\n"
      "> jump\n"
      "contains You jump.\n"
      "ended\n");
  EXPECT_EQ(run.error, "");
  EXPECT_TRUE(run.result.passed) << run.result.failure;
  EXPECT_EQ(run.result.commands, 4u);
  EXPECT_EQ(run.result.checks, 15u);
  // Anna's stop at 5:30 fires as the next turn begins, before its prompt:
  // output and state are those the player sees at the next prompt.
}

TEST(Walkthrough, TheFirstFailureNamesItsCommandAndShowsItsOutput) {
  Played run =
      play("> look\ncontains A hall.\n> sing\ncontains La la.\n> look\ncontains nothing\n");
  EXPECT_FALSE(run.result.passed);
  EXPECT_EQ(run.result.failure,
            "t.txt:4: failure: after \"> sing\" (line 3): the output does not contain \"La "
            "la.\"\n"
            "output of \"> sing\":\n"
            "  | La.\n");
  EXPECT_EQ(run.result.commands, 2u);
}

TEST(Walkthrough, StateChecksSayWhatTheStateIs) {
  EXPECT_EQ(play("> north\nroom 28\n").result.failure,
            "t.txt:2: failure: after \"> north\" (line 1): the room is 27, not 28\n"
            "output of \"> north\":\n"
            "  (nothing)\n");
  EXPECT_EQ(play("item LAMP USER\n").result.failure,
            "t.txt:1: failure: at start-up: the item LAMP is in room 27, not carried (USER)\n"
            "output of start-up:\n"
            "  | A hall.\n"
            "  | Lamp is here.\n");
  EXPECT_EQ(play("flag GATE 1\n").result.failure,
            "t.txt:1: failure: at start-up: there is no flag GATE\n"
            "output of start-up:\n"
            "  | A hall.\n"
            "  | Lamp is here.\n");
}

TEST(Walkthrough, AGameThatEndsBeforeTheScriptFails) {
  Played run = play("> jump\n> look\n");
  EXPECT_EQ(run.result.failure,
            "t.txt:2: failure: the game ended after \"> jump\" (line 1), but the script goes on\n");
}

TEST(Walkthrough, EndedFailsWhileTheGameGoesOn) {
  EXPECT_EQ(play("> sing\nended\n").result.failure,
            "t.txt:2: failure: after \"> sing\" (line 1): the game has not ended\n"
            "output of \"> sing\":\n"
            "  | La.\n");
}

TEST(Walkthrough, CoverageListsTheRuleLinesThatNeverFired) {
  Played run = play("> look\n> sing\n", true);
  EXPECT_TRUE(run.result.passed) << run.result.failure;
  std::vector<std::string> expected = {"GP.DAT:1", "GP.DAT:2", "GP.DAT:3", "27.DAT:5",
                                       "27.DAT:6", "27.DAT:7", "27.DAT:9", "27.DAT:10",
                                       "28.DAT:1", "28.DAT:2", "28.DAT:4", "28.DAT:5"};
  EXPECT_EQ(run.result.never_fired, expected);
  EXPECT_EQ(run.result.rule_lines, 17u);
}

TEST(Walkthrough, ScriptsThatCannotBeRead) {
  EXPECT_EQ(play("> look\nsees A hall.\n").error, "t.txt:2: unknown check sees");
  EXPECT_EQ(play("room twenty\n").error, "t.txt:1: room: a number is needed");
  EXPECT_EQ(play("item LAMP\n").error,
            "t.txt:1: item: a name and a room number, USER or ROOM are needed");
  EXPECT_EQ(play("alive maybe\n").error, "t.txt:1: alive: yes or no is needed");
  EXPECT_EQ(play("matches (\n").error, "t.txt:1: matches: the pattern cannot be read: missing ): (");
  // RE2's syntax has no back-references.
  EXPECT_EQ(play("matches (a)\\1\n").error,
            "t.txt:1: matches: the pattern cannot be read: invalid escape sequence: \\1");
}

// A pattern is matched in time linear in the output and on no stack: a
// repeat over a long output, and repeats nested in repeats, end at once.
TEST(Walkthrough, PatternsMatchLongOutputsAtOnce) {
  std::string page;
  for (int i = 1; i <= 500; ++i) {
    page += "line " + std::to_string(i) + " of the page, xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
  }
  const std::map<std::string, std::string> with_page = {
      {"GP.DAT", "?OWL \"READ\"\n*DIS \"page.txt\"\n.\n"}, {"page.txt", page}};
  const auto start = std::chrono::steady_clock::now();
  Played read = play("> read\nmatches (.|\\n)*\nmatches ^line 500 of the page, x+$\n", false,
                     with_page);
  EXPECT_TRUE(read.result.passed) << read.result.failure.substr(0, 300);
  Played nested = play("> read\nmatches (x+x+)+y\n", false, with_page);
  EXPECT_FALSE(nested.result.passed);
  EXPECT_TRUE(nested.result.failure.starts_with(
      "t.txt:2: failure: after \"> read\" (line 1): the output has no match of /(x+x+)+y/\n"))
      << nested.result.failure.substr(0, 300);
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
}

// The display strings of Color.DAT have no width and the erased [Wait] and
// [More] markers are gone: what is checked is what a player sees. A report
// shows a control byte of the world's texts as \xHH, never sends it.
TEST(Walkthrough, OutputIsCheckedAsAPlayerSeesItWithColours) {
  const std::map<std::string, std::string> coloured = {
      {"Color.DAT", "\x1B[1m\n\x1B[33m\n\x1B[32m\n\x1B[0m\n"},
      {"28.DAT", "?OWL \"\"\n*SCR \"Yard\"\n.\n?OWL \"LOOK\"\n*PRI \"A yard.\"\n.\n"
                 "?OWL \"ZAP\"\n*PRI \"\x1B[2JGone.\"\n.\n"}};
  Played run = play("| A hall.\n| Lamp is here.\n> open\n> north\n| \n| A yard.\n> zap\n| Gone.\n",
                    false, coloured);
  EXPECT_EQ(run.result.failure,
            "t.txt:8: failure: after \"> zap\" (line 7): the output is not the one expected\n"
            "output of \"> zap\":\n"
            "  | \\x1B[2JGone.\n"
            "  | Anna just arrived here.\n");
  EXPECT_EQ(run.result.checks, 2u);
}

// A flag, item or person the world does not have is found before a command
// is played, with the nearest name the world has.
TEST(Walkthrough, MisspeltNamesAreFoundBeforePlay) {
  TempFolder folder;
  for (const auto& [name, text] : WORLD) write_file(folder.path() / name, text);
  auto world = tools::WorldFolder::read(folder.path(), ScrambleKey());
  ASSERT_TRUE(world.ok());
  auto script = walkthrough::parse_script(
      "flag DOR 1\n> look\nitem lamp USER\nperson ANNA 27\nperson ANA 5\nitem LAMP 27\n"
      "flag GATEWAY 0\n",
      "t.txt");
  ASSERT_TRUE(script.ok());
  EXPECT_EQ(walkthrough::unknown_names(**world, *script, "t.txt"),
            (std::vector<std::string>{
                "t.txt:1: flag: the world has no flag DOR (did you mean DOOR?)",
                "t.txt:3: item: the world has no item lamp (did you mean LAMP?)",
                "t.txt:5: person: the world has no person ANA (did you mean ANNA?)",
                "t.txt:7: flag: the world has no flag GATEWAY"}));
}

}  // namespace
}  // namespace kadrune::testing
