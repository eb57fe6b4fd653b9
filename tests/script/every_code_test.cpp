// A small world whose scripts use every condition and every action code,
// played as whole games.
#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

const std::string OPENING = "The gates of Harrowby stand before you.\n" + WAIT_MARK +
                            "A cold gatehouse. A yard lies north.\n"
                            "Lamp, Key, Box are here.\n";

TEST(EveryCode, WalkthroughEndingInDeath) {
  FixtureWorld world("every_code");
  const std::string input =
      "look\nnorth\ncall guard\ndismiss guard\ncall guard\nread sign\nsay \"Open up!\"\n"
      "knock\nknock gently\nworry\nsmash lamp\nexamine lamp\nsmash lamp\nheft box\nhush\n"
      "open gate\npick key\nopen gate\nnorth\nwhere\nclock\nminute\nroll\npray\nroll\n"
      "mind\nfaint\nwaltz\nxyzzy\nsouth\nnorth\njump\nx";
  const std::string g = "Gatehouse", y = "Yard";
  const std::string expected =
      OPENING + prompt(g, monday_am("5:26")) +
      "A cold gatehouse. A yard lies north.\nLamp, Key, Box are here.\n" +
      prompt(g, monday_am("5:28")) + "The gate is shut.\n" + prompt(g, monday_am("5:30")) +  // NPS
      "The guard just arrived here.\n" + prompt(g, monday_am("5:32")) +      // NPL, TTS, UTL
      "The guard shuffles off to sleep.\n" + prompt(g, monday_am("5:34")) +  // TPL, UTS
      "Nobody answers.\n" + prompt(g, monday_am("5:36")) +                   // NTS
      "Harrowby Keep\nVisitors by the north gate.\n" + prompt(g, monday_am("5:38")) +  // DIS
      "Open up!\n" + prompt(g, monday_am("5:40")) +                                    // PRI QUOTE
      "Bang, bang.\n" + prompt(g, monday_am("5:42")) +                                 // NCP
      "Why?!?\n" + prompt(g, monday_am("5:44")) +                      // TFD at 8 moves
      "You fret.\n" + prompt(g, monday_am("5:46")) +                   // ETI, GTI, INS
      "The lamp shatters.\n" + prompt(g, monday_am("5:48")) +          // TIS, UIS, CID
      "Shards of brass and glass.\n" + prompt(g, monday_am("5:50")) +  // DII
      "You can't do that here.\n" + prompt(g, monday_am("5:52")) +     // TIS fails; TFD at 12 moves
      "You heave the crate onto your back.\n" + prompt(g, monday_am("5:54")) +  // EWL, UIL
      prompt(g, monday_am("5:56")) +  // DEL: the rest of the room's rules never run
      "You have no key.\n" + prompt(g, monday_am("5:58")) +  // NIL
      "You pick up the key.\n" + prompt(g, monday_am("6:00")) +
      "The gate grinds open.\n\aNote: your point total just went up by 5.\n" +  // SET, INP
      prompt(g, monday_am("6:02")) + WAIT_MARK + "\nA muddy yard. The gatehouse is south.\n" +
      prompt(y, monday_am("6:04")) +                                // UUL
      "In the yard.\n" + prompt(y, monday_am("6:06")) +             // TUL, NUL
      "Early on the first day.\n" + prompt(y, monday_am("6:08")) +  // the day and hour codes
      "The minute hand stands at eight.\n" + prompt(y, monday_am("6:10")) +  // the minute codes
      prompt(y, monday_am("6:12")) +               // SET RAND gives 6 at minute 10
      prompt(y, monday_am("6:14")) +               // INC, DEC
      "Three.\n" + prompt(y, monday_am("6:16")) +  // ... and 3 at minute 14
      info_screen(monday_am("6:16"), 26, y, 5, 1) + prompt(y, monday_am("6:18")) +
      "You are out cold.\n" + prompt(y, monday_am("6:20")) +                     // UUS, UID
      "The yard is quiet.\nYou waltz alone.\n" + prompt(y, monday_am("6:22")) +  // NOT, GOTO
      "The yard is quiet.\n" + prompt(y, monday_am("6:24")) + WAIT_MARK +
      prompt(g, monday_am("6:26")) +  // seen before: no description
      WAIT_MARK + prompt(y, monday_am("6:28")) +
      "You leap from the wall and the world goes dark. Rest now.\n" + MORE_MARK;  // MOR, DIE
  GameRun run = play(world, input);
  EXPECT_EQ(run.output, expected);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.warnings, "");
}

TEST(EveryCode, StopEndsTheGame) {
  FixtureWorld world("every_code");
  GameRun run = play(world, "sleep\nlook\n");
  EXPECT_EQ(run.output, OPENING + prompt("Gatehouse", monday_am("5:26")) + "You sleep for ever.\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(EveryCode, JiveRewritesPrintedTextsAndPages) {
  FixtureWorld world("every_code");
  GameRun run = play(world, "jive on\nknock\nread sign\njive off\nknock\n");
  EXPECT_EQ(run.output, OPENING + prompt("Gatehouse", monday_am("5:26")) + "Jive on!\n" +
                            prompt("Gatehouse", monday_am("5:28")) + "Bang, bang.  Sheeiit.\n" +
                            prompt("Gatehouse", monday_am("5:30")) +
                            "Harrowby Keep\nVisitors by da north gate.\n" +
                            prompt("Gatehouse", monday_am("5:32")) + "Jive Off!\n" +
                            prompt("Gatehouse", monday_am("5:34")) + "Bang, bang.\n" +
                            prompt("Gatehouse", monday_am("5:36")) + "\n");
}

}  // namespace
}  // namespace kadrune::testing
