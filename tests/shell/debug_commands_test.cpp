// The tester's commands, unlocked by the pass phrase.
#include "shell/debug_commands.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

// The digest is made from the first phrase and the player's entry is the second, so a test can
// make them differ. Letter case does not count: "open Sesame" unlocks a game whose digest comes
// from "OPEN SESAME".
EngineOptions unlocked_by(const char* phrase, const char* typed_phrase) {
  EngineOptions options;
  options.pass_phrase = typed_phrase;
  options.debug_digest = pass_digest(phrase);
  return options;
}

TEST(DebugCommands, UnlockedCommands) {
  FixtureWorld world("every_code");
  world.put("GP.DAT", "?NOT\n*PRI \"Hm.\"\n.\n");
  // A command that asks a question takes the next input line as its answer within the same turn.
  // The ten lines are thus six turns, and at two minutes each the clock goes from 5:26 to 5:38.
  GameRun run = play(world, "bdccr\n28\nbdbttr\nguard\nbdgitu\nlamp\ni\nbddgp\nbdccr\n27\n",
                     unlocked_by("OPEN SESAME", "open Sesame"));
  const std::string expected =
      "The gates of Harrowby stand before you.\n" + WAIT_MARK +
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n" +
      prompt("Gatehouse", monday_am("5:26")) +
      // The new room's entry rules run; no description, and the yard stays
      // unvisited.
      "Change to room number? " + WAIT_MARK + prompt("Yard", monday_am("5:28")) +
      "Bring which teacher? The guard just arrived here.\n" + prompt("Yard", monday_am("5:30")) +
      "Item to give to user? " + prompt("Yard", monday_am("5:32")) +
      "\nYou are carying the following:\n 1) Lamp\n" + prompt("Yard", monday_am("5:34")) +
      "?NOT\n*PRI \"Hm.\"\n.\n" + prompt("Yard", monday_am("5:36")) + "Change to room number? " +
      WAIT_MARK + prompt("Gatehouse", monday_am("5:38")) + "\n";
  EXPECT_EQ(run.output, expected);
}

TEST(DebugCommands, RoomScriptListingAndAWordThatIsNotANumber) {
  FixtureWorld world("spine");
  // The answer "nowhere" is taken as room 0, so this file is what the second bddcr lists. The
  // first bddcr still lists room 27, where the game starts.
  world.put("0.DAT", "Room zero\n?ALT\n");
  GameRun run = play(world, "bddcr\nbdccr\nnowhere\nbddcr\n", unlocked_by("X", "x"));
  EXPECT_EQ(run.output, WAIT_MARK + prompt(monday_am("5:26")) + "Room twenty-seven: a clearing.\n" +
                            prompt(monday_am("5:28")) + "Change to room number? " + WAIT_MARK +
                            prompt(monday_am("5:30")) + "Room zero\n?ALT\n" +
                            prompt(monday_am("5:32")) + "\n");
}

TEST(DebugCommands, ARoomLineLongerThanOneReadIsListedAsItsPiecesHoldIt) {
  FixtureWorld world("spine");
  // The first piece holds 88 of the 100 characters. The key repeats after 24 positions and 88 is 3
  // * 24 + 16, which is why the remaining twelve begin at position 16.
  world.put("27.DAT", std::string(100, 'x') + "\n?ALT\n");
  GameRun run = play(world, "bddcr\n", unlocked_by("X", "x"));
  // The second piece is descrambled from key position 0 again: its twelve
  // 'x' were stored under key positions 16 to 23 and 0 to 3.
  EXPECT_EQ(run.output, WAIT_MARK + prompt(monday_am("5:26")) + std::string(88, 'x') +
                            "vte~ea|qfppf\n?ALT\n" + prompt(monday_am("5:28")) + "\n");
  EXPECT_EQ(run.warnings, "27.DAT:1: line longer than 87 characters; it is read in pieces\n");
}

TEST(DebugCommands, LockedCommandsAreOrdinaryInput) {
  FixtureWorld world("every_code");
  // Two ways to stay locked: no phrase or digest set at all, and a phrase whose letters differ by
  // more than case. Both must give the same output, and the line still costs a turn, 5:26 to 5:28.
  for (const EngineOptions& options :
       {EngineOptions{}, unlocked_by("OPEN SESAME", "open says me")}) {
    GameRun run = play(world, "bddgp\n", options);
    // The line goes to the rules: the general rules' TFD answers it.
    EXPECT_EQ(run.output, "The gates of Harrowby stand before you.\n" + WAIT_MARK +
                              "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n" +
                              prompt("Gatehouse", monday_am("5:26")) + "Yah, right.\n" +
                              prompt("Gatehouse", monday_am("5:28")) + "\n");
  }
}

}  // namespace
}  // namespace kadrune::testing
