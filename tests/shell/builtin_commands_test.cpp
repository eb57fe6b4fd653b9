// The built-in commands played as a whole game: which rows one line sets
// off and in what order, what reaches the rules, which moves count.
#include <gtest/gtest.h>

#include "shell/debug_commands.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

const std::string WAIT_MARK = "[Wait]\b \b\b \b\b \b\b \b\b \b\b \b";
const std::string ROOM =
    "A clearing\n"
    "?OWL \"TIME\"\n"
    "*PRI \"The room rules saw TIME.\"\n"
    ".\n"
    "?CPI \"LOOKOUT\"\n"
    "*PRI \"The room rules saw the lookout.\"\n"
    ".\n"
    "?CPI \"GET\"\n"
    "*PRI \"The room rules saw GET.\"\n"
    ".\n"
    "END\n";

std::string header(const std::string& time) { return "\n - Monday,  " + time + " Am\n>"; }

std::string info_screen(const std::string& time, int moves) {
  return "\nKadrune Information:\nCurrent Time..... : Monday,  " + time +
         " Am\nTotal Moves...... : " + std::to_string(moves) +
         "\nCurrent Room..... : \nTotal Points..... : 0\nCurrent Insanity. : 0\n";
}

TEST(BuiltinCommands, RowsOfOneLineRunInTableOrderAndTheRulesSeeWhatIsLeft) {
  FixtureWorld world("spine");
  world.put("27.DAT", ROOM);
  // Whatever the built-in commands leave, the general rules answer.
  world.put("GP.DAT", "?ALT\n*PRI \"The general rules saw it.\"\n.\nEND\n");
  world.put("Item.DAT", "LOOKOUT \"A tower.\" OK 1 28\n");
  EngineOptions unlocked;
  unlocked.pass_phrase = "x";
  unlocked.debug_digest = pass_digest("X");
  GameRun run = play(world,
                     "jive off bddcr wait get drop\n"
                     "wait lookout\n"
                     "\n"
                     "jive off\n"
                     "bdbttr\nnobody\n"
                     "bdgitu\nlookout\n"
                     "look lookout\n"
                     "info\ni\ninfo\n",
                     unlocked);
  EXPECT_EQ(
      run.output,
      WAIT_MARK + header("5:26") +
          // GET leaves the line to the rules; DROP, after it, claims it.
          "Jive Off!\n" + ROOM + "Time passes...\nYou can't see that here.\n" + header("5:36") +
          // LOOK at an item away from here leaves the line WAIT claimed.
          "Time passes...\nThe room rules saw the lookout.\nThe general rules saw it.\n" +
          header("5:46") + "Time passes...\nThe room rules saw TIME.\nThe general rules saw it.\n" +
          header("5:48") + "Jive Off!\n" + header("5:50") + "Bring which teacher? " +
          header("5:52") + "Item to give to user? " + header("5:54") + "A tower.\n" +
          // The jive and debug commands counted their moves; INFO and I
          // give theirs back.
          header("5:56") + info_screen("5:56", 7) + header("5:58") +
          "\nYou are carying the following:\n 1) Lookout\n" + header("6:00") +
          info_screen("6:00", 7) + header("6:02") + "\n");
}

}  // namespace
}  // namespace kadrune::testing
