// The work budget of one turn: whatever a world's rules do, a turn ends
// soon with bounded output, the author is told where the rule that ran away
// stands, and the player's screen shows nothing of the stop; and content
// that ends by itself, however long, is never cut.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ostream>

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
const std::string STEPS_RAN_OUT = STOPPED + "took more than 10000000 steps\n";
const std::string OUTPUT_RAN_OUT = STOPPED + "printed more than 16777216 bytes\n";

// n files that are no part of the world, beside it in its folder.
void crowd(FixtureWorld& w, int n) {
  for (int i = 0; i < n; ++i) w.put_raw("F" + std::to_string(i) + ".TXT", "");
}

// A text of n one-letter words, the dearest kind for the jive filter.
std::string letters(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += i == 0 ? "A" : " A";
  return text;
}

struct Runaway {
  const char* name;
  std::function<void(FixtureWorld&)> build;
  std::string warnings;
  // The typed line; a comma queue's last turn runs away.
  std::string typed = "go";
};

// Hostile worlds, each with a rule that runs away on the command GO.
const Runaway RUNAWAYS[] = {
    {"DIS of a missing page, in a GOTO loop",
     [](FixtureWorld& w) { w.put("27.DAT", "?OWL \"GO\"\n*DIS \"nofile\" L:\n*GOTO L\n.\nEND\n"); },
     "nofile: the text file named by DIS cannot be opened\n27.DAT:1: " + STEPS_RAN_OUT},
    {"the same among 2000 other files",
     [](FixtureWorld& w) {
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"nofile\" L:\n*GOTO L\n.\nEND\n");
       crowd(w, 2000);
     },
     "nofile: the text file named by DIS cannot be opened\n27.DAT:1: " + STEPS_RAN_OUT},
    {"a page named in other capitals, among 2000 other files",
     [](FixtureWorld& w) {
       w.put("PAGE", "");
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"page\" L:\n*GOTO L\n.\nEND\n");
       crowd(w, 2000);
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"a page of empty lines typed over and over",
     [](FixtureWorld& w) {
       w.put("PAGE", std::string(21, '\n'));
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"PAGE\" L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + STEPS_RAN_OUT},
    {"a page of one-letter words in jive",
     [](FixtureWorld& w) {
       std::string page;
       for (int i = 0; i < 21; ++i) page += letters(43) + "\n";
       w.put("PAGE", page);
       w.put("27.DAT", "?OWL \"GO\"\n*DIS \"PAGE\" L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + STEPS_RAN_OUT, "jive on,go"},
    {"one-letter words printed in jive",
     [](FixtureWorld& w) {
       w.put("27.DAT", "?OWL \"GO\"\n*PRI \"" + letters(38) + "\" L:\n*GOTO L\n.\nEND\n");
     },
     "27.DAT:1: " + STEPS_RAN_OUT, "jive on,go"},
    {"the information screen, over and over",
     [](FixtureWorld& w) { w.put("27.DAT", "?OWL \"GO\"\n*INFO L:\n*GOTO L\n.\nEND\n"); },
     "27.DAT:1: " + OUTPUT_RAN_OUT},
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
     "27.DAT:1: " + STEPS_RAN_OUT},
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

// A case is shown by its name.
void PrintTo(const Runaway& r, std::ostream* out) { *out << r.name; }

// The time of the turn that runs away, from the read of its line to the
// next prompt's: the processor time of the thread that plays it, which is
// what the budget bounds, so that tests run side by side on a busy machine
// do not count each other's turns.
class Runaways : public ::testing::TestWithParam<Runaway> {};

std::chrono::nanoseconds thread_time() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

TEST_P(Runaways, EndSoonWithBoundedOutput) {
  const Runaway& r = GetParam();
  FixtureWorld world("spine");
  r.build(world);
  std::chrono::nanoseconds typed_read{}, next_read{};
  // Read 0 is the first prompt's line, read 1 the next prompt's.
  GameRun run = play(world, r.typed + "\n", {},
                     [&](int reads) { (reads == 0 ? typed_read : next_read) = thread_time(); });
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.warnings, r.warnings);
  const auto turns = 1 + std::count(r.typed.begin(), r.typed.end(), ',');
  const std::string before = WAIT_MARK + header("Monday,  5:26 Am");
  const std::string after =
      header("Monday,  5:" + std::to_string(26 + 2 * turns) + " Am") + "\n";
  ASSERT_GE(run.output.size(), before.size() + after.size());
  EXPECT_EQ(run.output.substr(0, before.size()), before);
  EXPECT_EQ(run.output.substr(run.output.size() - after.size()), after);
  // What the turn printed: at most the budget and one action more.
  EXPECT_LE(run.output.size() - before.size() - after.size(),
            CommandBudget::OUTPUT_BYTES + 8192u);
  if (TIMED) {
    EXPECT_LT(next_read - typed_read, std::chrono::milliseconds(500));
  }
}

std::string name_of(const ::testing::TestParamInfo<Runaway>& info) {
  std::string name;
  for (char c : std::string(info.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(WorkBudget, Runaways, ::testing::ValuesIn(RUNAWAYS), name_of);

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

TEST(WorkBudget, AnEngineMayBeGivenASmallerBudget) {
  // As the fuzzers are: the stop comes at the steps given.
  FixtureWorld world("spine");
  world.put("27.DAT", "?OWL \"GO\"\n*PRI \"Going.\"\n*GOTO L L:\n.\nEND\n");
  EngineOptions options;
  options.turn_steps = 1000;
  GameRun run = play(world, "go\n", options);
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Going.\n" +
                            header("Monday,  5:28 Am") + "\n");
  EXPECT_EQ(run.warnings, "27.DAT:1: " + STOPPED + "took more than 1000 steps\n");
}

// Content that ends by itself runs whole, however long: each test below
// was cut short when the budget was 100,000 steps and 65,536 bytes for a
// typed line.
const std::string MORE = "[More]\b\b\b\b\b\b      \b\b\b\b\b\b";

// A page of the given lines as DIS types it: a pause before the 23rd read
// and every 23 reads after it.
std::string typed_page(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t read = 1; read <= lines.size(); ++read) {
    if (read % 23 == 0) text += MORE;
    text += lines[read - 1];
  }
  return text;
}

std::vector<std::string> numbered(int count, const std::string& what) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(what + " " + std::to_string(i) + ".\n");
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

TEST(WorkBudget, APageOfTwelveHundredLinesIsTypedWholeAndTheRuleGoesOn) {
  FixtureWorld world("spine");
  const std::vector<std::string> page =
      numbered(1200, "In a small and careful hand, on paper gone brown with age, the book's line");
  world.put("BOOK", joined(page));
  world.put("27.DAT", "?OWL \"READ\"\n*DIS \"BOOK\"\n*PRI \"You close the book.\"\n.\nEND\n");
  // One key for each of the 52 pauses.
  GameRun run = play(world, "read\n" + std::string(52, 'k'));
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + typed_page(page) +
                            "You close the book.\n" + header("Monday,  5:28 Am") + "\n");
  EXPECT_EQ(run.warnings, "");
}

// A 395-line room whose GO runs a GOTO loop of 126 rounds and whose X one
// of ten, over a general script of 400 lines: each round searches both.
void build_counting_world(FixtureWorld& world) {
  world.put("Puzzle.DAT", "N\nRUN\n");
  std::string room =
      "?OWL \"GO\"\n*SET N 0\n*SET RUN 1\n*GOTO GTOP\n.\n"
      "?OWL \"X\"\n*SET N 0\n*SET RUN 2\n*GOTO XTOP\n.\n"
      "GTOP:\n?TPS RUN 1?NPS N 126\n*INC N\n*GOTO GTOP\n.\n"
      "?TPS RUN 1?TPS N 126\n*PRI \"126 rounds, and the bell rings.\"\n*SET RUN 0\n.\n"
      "XTOP:\n?TPS RUN 2?NPS N 10\n*INC N\n*GOTO XTOP\n.\n"
      "?TPS RUN 2?TPS N 10\n*PRI \"Ten rounds.\"\n*SET RUN 0\n.\n";
  room += filler(394 - 28) + "END\n";
  world.put("27.DAT", room);
  world.put("GP.DAT", filler(400));
}

TEST(WorkBudget, AGotoLoopOfManyRoundsOverFullTablesEnds) {
  FixtureWorld world("spine");
  build_counting_world(world);
  GameRun run = play(world, "go\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") +
                            "126 rounds, and the bell rings.\n" + header("Monday,  5:28 Am") +
                            "\n");
  EXPECT_EQ(run.warnings, "");
}

TEST(WorkBudget, EveryTurnOfACommaQueueHasABudgetOfItsOwn) {
  FixtureWorld world("spine");
  build_counting_world(world);
  // Sixteen turns of ten rounds each: the clock goes on by 32 minutes.
  GameRun run = play(world, "x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x\n");
  std::string rounds;
  for (int turn = 0; turn < 16; ++turn) rounds += "Ten rounds.\n";
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + rounds +
                            header("Monday,  5:58 Am") + "\n");
  EXPECT_EQ(run.warnings, "");
}

TEST(WorkBudget, ALongFirstDescriptionIsShownWhole) {
  FixtureWorld world("spine");
  world.put("27.DAT", "?OWL \"NORTH\"\n*UUL 28\n.\nEND\n");
  // 390 printed lines, a page of 500 and a last line: some 68 KB.
  const std::string wall = "The hall goes on, panel after panel of dark oak, as far as the lamp can show";
  std::string room = "?OWL \"LOOK\"\n";
  for (int i = 0; i < 390; ++i) room += "*PRI \"" + wall + "\"\n";
  room += "*DIS \"HALL\"\n*PRI \"At last, a door.\"\n.\nEND\n";
  world.put("28.DAT", room);
  const std::vector<std::string> page =
      numbered(500, "A portrait in a heavy frame looks down at you: a head teacher, year");
  world.put("HALL", joined(page));
  GameRun run = play(world, "north\n" + std::string(21, 'k'));
  std::string shown;
  for (int i = 0; i < 390; ++i) shown += wall + "\n";
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + WAIT_MARK + "\n" + shown +
                            typed_page(page) + "At last, a door.\n" + header("Monday,  5:28 Am") +
                            "\n");
  EXPECT_EQ(run.warnings, "");
}

}  // namespace
}  // namespace kadrune::testing
