// The work budget of one command: whatever a world's rules do, a typed
// command ends soon with bounded output, the author is told where the rule
// that ran away stands, and the player's screen shows nothing of the stop.
#include <gtest/gtest.h>

#include <chrono>

#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

const std::string WAIT_MARK = "[Wait]\b \b\b \b\b \b\b \b\b \b\b \b";

std::string header(const std::string& time) { return "\n - " + time + "\n>"; }

// Lines that fill a table without holding a label, a '?' or an action.
std::string filler(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += ". filler\n";
  return text;
}

std::string items_in_room(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) items += "ITEM" + std::to_string(i) + " \"An item.\" OK 1 27\n";
  return items;
}

const std::string STOPPED = "the rules were stopped here: the command ";
const std::string STEPS_RAN_OUT = STOPPED + "took more than 100000 steps\n";
const std::string OUTPUT_RAN_OUT = STOPPED + "printed more than 65536 bytes\n";

struct Runaway {
  const char* name;
  std::function<void(FixtureWorld&)> build;
  std::string warnings;
};

// Hostile worlds, each with a rule that runs away on the command GO.
const Runaway RUNAWAYS[] = {
    {"DIS of a missing page, in a GOTO loop",
     [](FixtureWorld& w) { w.put("27.DAT", "?OWL \"GO\"\n*DIS \"nofile\" L:\n*GOTO L\n.\nEND\n"); },
     "nofile: the text file named by DIS cannot be opened\n27.DAT:1: " + STEPS_RAN_OUT},
    {"the same among 2000 other files",
     [](FixtureWorld& w) {
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"nofile\" L:\n*GOTO L\n.\nEND\n");
       for (int i = 0; i < 2000; ++i) w.put_raw("F" + std::to_string(i) + ".TXT", "");
     },
     "nofile: the text file named by DIS cannot be opened\n27.DAT:1: " + STEPS_RAN_OUT},
    {"GOTO to itself over full tables",
     [](FixtureWorld& w) {
       w.put("27.DAT", "?OWL \"GO\"\n*GOTO L L:\n" + filler(398));
       w.put("GP.DAT", filler(400));
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"DRI of 70 items, in a GOTO loop",
     [](FixtureWorld& w) {
       w.put("Item.DAT", items_in_room(70));
       w.put("27.DAT", "?OWL \"GO\"\n*DRI L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + OUTPUT_RAN_OUT},
    {"a page typed over and over",
     [](FixtureWorld& w) {
       w.put("PAGE", filler(20));
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"PAGE\" L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + OUTPUT_RAN_OUT},
    {"an empty page opened over and over",
     [](FixtureWorld& w) {
       w.put("PAGE", "");
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"PAGE\" L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"UIL of 70 items, 38 times a round",
     [](FixtureWorld& w) {
       w.put("Item.DAT", items_in_room(70));
       std::string rule = "?OWL \"GO\"\n*UIL ITEM69 USER L:\n";
       for (int i = 0; i < 37; ++i) rule += "*UIL ITEM69 USER\n";
       w.put("27.DAT", rule + "*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"a condition line of 21 conditions, in a loop",
     [](FixtureWorld& w) {
       std::string tokens;
       for (int i = 0; i < 21; ++i) tokens += "?ALT";
       w.put("27.DAT", "?OWL \"GO\"\n*GOTO L\nL:\n" + tokens + "\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:4: " + STEPS_RAN_OUT},
    {"a long label looked for in long lines",
     [](FixtureWorld& w) {
       const std::string label(39, 'L');
       const std::string line = std::string(87, 'L') + "\n";
       std::string room = "?OWL \"GO\"\n*GOTO " + label + " " + label + ":\n";
       std::string general = ".\n";
       for (int i = 0; i < 398; ++i) room += line;
       for (int i = 0; i < 399; ++i) general += line;
       w.put("27.DAT", room);
       w.put("GP.DAT", general);
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"an 85 MB room file entered",
     [](FixtureWorld& w) {
       w.put("27.DAT", "?OWL \"GO\"\n*UUL 28\n.\nEND\n");
       w.put_raw("28.DAT", std::string(85u << 20, '\n'));
     },
     "28.DAT:401: more than 400 script lines; the rest is ignored\n"},
};

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool TIMED = false;  // the sanitizers and debug builds are slow
#else
constexpr bool TIMED = true;
#endif

TEST(WorkBudget, ARunawayCommandEndsSoonWithBoundedOutput) {
  for (const Runaway& r : RUNAWAYS) {
    SCOPED_TRACE(r.name);
    FixtureWorld world("spine");
    r.build(world);
    using Clock = std::chrono::steady_clock;
    Clock::time_point go_read, next_read;
    // Read 0 is the first prompt's line (GO), read 1 the next prompt's.
    GameRun run = play(world, "go\n", {},
                       [&](int reads) { (reads == 0 ? go_read : next_read) = Clock::now(); });
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.warnings, r.warnings);
    const std::string before = WAIT_MARK + header("Monday,  5:26 Am");
    const std::string after = header("Monday,  5:28 Am") + "\n";
    ASSERT_GE(run.output.size(), before.size() + after.size());
    EXPECT_EQ(run.output.substr(0, before.size()), before);
    EXPECT_EQ(run.output.substr(run.output.size() - after.size()), after);
    // What the command printed: at most the budget and one action more.
    EXPECT_LE(run.output.size() - before.size() - after.size(), 65536u + 8192u);
    if (TIMED) {
      EXPECT_LT(next_read - go_read, std::chrono::milliseconds(500));
    }
  }
}

TEST(WorkBudget, TheStopEndsTheTypedLineAndShowsNothing) {
  FixtureWorld world("spine");
  world.put("27.DAT",
            "?OWL \"GO\"\n*PRI \"Going.\"\n*GOTO L L:\n.\n?OWL \"SEE\"\n*PRI \"Seen.\"\n.\nEND\n");
  // The rest of the typed line is dropped; the next line has a budget of
  // its own.
  GameRun run = play(world, "go, see\nsee\ngo\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Going.\n" +
                            header("Monday,  5:28 Am") + "Seen.\n" + header("Monday,  5:30 Am") +
                            "Going.\n" + header("Monday,  5:32 Am") + "\n");
  // The author is told once.
  EXPECT_EQ(run.warnings, "27.DAT:1: " + STEPS_RAN_OUT);
}

}  // namespace
}  // namespace kadrune::testing
