// GET, DROP, LOOK at an item and INVENTORY, played as a whole game across
// the weight limit and with two items of one key.
#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

TEST(ItemCommands, Transcript) {
  FixtureWorld world("items");
  const char* input =
      "get\nget vase\nget key\nget all\ninventory\nget key\ndrop lamp\ndrop vase\ndrop xyzzy\n"
      "drop all\ndrop all\ndrop\nlook lamp\nlook key\nlook\ni\nget lamp\nget lamp\nget all\n"
      "wait get\nget rock\ninfo\n";
  const std::string expected =
      WAIT_MARK + "You see a clearing.\n" + prompt(monday_am("5:26")) + "The scripts saw it.\n" +
      prompt(monday_am("5:28")) +  // GET without a name: the rules' line
      "It's been destroyed.\n" + prompt(monday_am("5:30")) + "The scripts saw it.\n" +
      prompt(monday_am("5:32")) +  // in another room, light enough
      // All four fit under the weight carried when the command began.
      "Lamp: taken.\nRock: taken.\nBoulder: taken.\nLamp: taken.\n" + prompt(monday_am("5:34")) +
      "\nYou are carying the following:\n 1) Lamp\n 2) Rock\n 3) Boulder\n 4) Lamp\n" +
      prompt(monday_am("5:36")) + "It's too heavy!\n" +
      prompt(monday_am("5:38")) +  // wherever the item lies
      "Lamp: dropped.\n" + prompt(monday_am("5:40")) + "You don't have that!\n" +
      prompt(monday_am("5:42")) + "You can't see that here.\n" + prompt(monday_am("5:44")) +
      "Rock: dropped.\nBoulder: dropped.\nLamp: dropped.\n" + prompt(monday_am("5:46")) +
      "Nothing dropped.\n" + prompt(monday_am("5:48")) +
      prompt(monday_am("5:50")) +  // DROP alone claims the line and prints nothing
      "A brass lamp.\n" + prompt(monday_am("5:52")) +
      prompt(monday_am("5:54")) +  // LOOK at an item in another room: the rules' line
      "You see a clearing.\n" + prompt(monday_am("5:56")) +
      "\nYou are carying the following:\nNothing\n" + prompt(monday_am("5:58")) + "Lamp: taken.\n" +
      prompt(monday_am("6:00")) + "Lamp: taken.\n" +
      prompt(monday_am("6:02")) +  // the second record of the key
      "Nothing taken.\n" + prompt(monday_am("6:04")) + "Time passes...\nThe scripts saw it.\n" +
      prompt(monday_am("6:14")) +  // WAIT, then GET leaves it
      "It's too heavy!\n" + prompt(monday_am("6:16")) +
      // INVENTORY, I and INFO give their moves back.
      info_screen(monday_am("6:16"), 19) + prompt(monday_am("6:18")) + "\n";
  GameRun run = play(world, input);
  EXPECT_EQ(run.output, expected);
}

TEST(ItemCommands, DestroyedComesBeforeTooHeavyAndSpeaksOfTheLastRecord) {
  FixtureWorld world("items");
  world.put("Item.DAT",
            "ROCK \"A rock.\" OK 50 27\n"
            "GEM \"A fine gem.\" OK 40 27\n"
            "GEM \"A cracked gem.\" 60 27\n"
            "PEBBLE \"A pebble.\" OK 0 27\n");
  // The first GEM would fit only while nothing is carried; the last one is
  // destroyed and too heavy, and destroyed is said first.
  GameRun run = play(world, "get rock\nget gem\nget pebble\n");
  EXPECT_EQ(run.output, WAIT_MARK + "You see a clearing.\n" + prompt(monday_am("5:26")) +
                            "Rock: taken.\n" + prompt(monday_am("5:28")) +
                            "It's been destroyed.\n" + prompt(monday_am("5:30")) +
                            "Pebble: taken.\n" + prompt(monday_am("5:32")) + "\n");
}

TEST(ItemCommands, APieceAfterACommaAndABlankIsAllName) {
  FixtureWorld world("items");
  // " DROP LAMP": the name after the first blank is "DROP LAMP".
  GameRun run = play(world, "get lamp, drop lamp\n");
  EXPECT_EQ(run.output, WAIT_MARK + "You see a clearing.\n" + prompt(monday_am("5:26")) +
                            "Lamp: taken.\nYou can't see that here.\n" + prompt(monday_am("5:30")) +
                            "\n");
}

}  // namespace
}  // namespace kadrune::testing
