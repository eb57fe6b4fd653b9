// Whole games played in a small fixture world, compared byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "shell/turn_loop.h"
#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

// Monday's clock text a number of minutes after midnight.
std::string monday_clock(int minutes) {
  const int hour = minutes / 60;
  char text[32];
  std::snprintf(text, sizeof text, "Monday, %2d:%02d %s", hour % 12 == 0 ? 12 : hour % 12,
                minutes % 60, hour < 12 ? "Am" : "Pm");
  return text;
}

std::string waits(int n) {
  std::string input;
  for (int i = 0; i < n; ++i) input += "WAIT\n";
  return input;
}

// What n WAIT lines show from the start of the game: every WAIT turn moves
// the clock ten minutes in all.
std::string waited(int n) {
  std::string shown = WAIT_MARK + prompt(monday_am("5:26"));
  for (int i = 1; i <= n; ++i) shown += "Time passes...\n" + prompt(monday_clock(326 + 10 * i));
  return shown;
}

struct SpineGame {
  std::string name;
  std::string input;
  std::string transcript;  // everything the game shows, from the first byte to the last
};

std::vector<SpineGame> spine_games() {
  const std::string start = WAIT_MARK + prompt(monday_am("5:26"));
  std::vector<SpineGame> games = {
      {"QuitAtTheFirstPromptOnMondayFiveTwentySix", "QUIT\ny\n", start + QUIT_ASK + BYE},
      {"EndOfInputEndsTheGameCleanly", "", start + "\n"},
      {"EndOfInputWhileQuitWaitsForItsAnswer", "QUIT\n", start + QUIT_ASK + "\n"},
      {"InfoShowsTheMovesBeforeTheLineAndGivesItsMoveBack", "INFO\nlook\nINFO\ninfo\n",
       start + info_screen(monday_am("5:26"), 0) + prompt(monday_am("5:28")) +
           prompt(monday_am("5:30")) + info_screen(monday_am("5:30"), 1) +
           prompt(monday_am("5:32")) + info_screen(monday_am("5:32"), 1) +
           prompt(monday_am("5:34")) + "\n"},
      // PAUSE is a synonym of WAIT; AWAIT holds WAIT too.
      {"WaitMovesTheClockTenMinutes", "wait\npause\nawait\n",
       start + "Time passes...\n" + prompt(monday_am("5:36")) + "Time passes...\n" +
           prompt(monday_am("5:46")) + "Time passes...\n" + prompt(monday_am("5:56")) + "\n"},
      // 5:26 + 111 * 10 minutes = 23:56 on Monday; one more WAIT passes midnight.
      {"WaitCarriesIntoTheLastHourOfTheDay", waits(111),
       waited(110) + "Time passes...\n" + prompt("Monday, 11:56 Pm") + "\n"},
      {"WaitCarriesIntoTheNextDay", waits(112),
       waited(111) + "Time passes...\n" + prompt("Tuesday, 12:06 Am") + "\n"},
      // "the a" holds only noise words, "!!" only punctuation.
      {"EmptyLineAndNoiseWordsPassTime", "\nthe a\n!!\n",
       start + "Time passes...\n" + prompt(monday_am("5:28")) + "Time passes...\n" +
           prompt(monday_am("5:30")) + "Time passes...\n" + prompt(monday_am("5:32")) + "\n"},
      // No status line and no prompt before the piece after the comma; its
      // turn still ticks the clock.
      {"CommaLineRunsAsTwoTurns", "WAIT,INFO\nINFO\n",
       start + "Time passes...\n" + info_screen(monday_am("5:36"), 1) + prompt(monday_am("5:38")) +
           info_screen(monday_am("5:38"), 1) + prompt(monday_am("5:40")) + "\n"},
      // " INFO" keeps one leading blank after normalization, so it is not
      // INFO, and its turn still counts as a move.
      {"PieceAfterCommaAndBlankMissesWholeLineCommands", "look, INFO\nINFO\n",
       start + prompt(monday_am("5:30")) + info_screen(monday_am("5:30"), 2) +
           prompt(monday_am("5:32")) + "\n"},
      {"JiveSwitchesTestedIndependently", "jive on off\njive monkey\n",
       start + "Jive on!\nJive Off!\n" + prompt(monday_am("5:28")) + "Jive on!\n" +
           prompt(monday_am("5:30")) + "\n"},
      // 79 characters of padding and then WAIT: the WAIT is cut away.
      {"TypedLineIsCutAt79Characters",
       std::string(79, 'x') + "WAIT\n" + std::string(75, 'x') + "WAIT\n",
       start + prompt(monday_am("5:28")) + "Time passes...\n" + prompt(monday_am("5:38")) + "\n"},
  };
  struct QuitAnswer {
    const char* name;
    const char* answer;
    bool quits;
  };
  const QuitAnswer quit_answers[] = {{"CapitalY", "Y", true},   {"SmallY", "y", true},
                                     {"SmallYes", "yes", true}, {"CapitalYes", "YES", true},
                                     {"N", "N", false},         {"Empty", "", false},
                                     {"Maybe", "maybe", false}, {"BlankThenY", " y", false}};
  for (const auto& [label, answer, quits] : quit_answers) {
    const std::string name = std::string("QuitAnswer") + label;
    // The refused QUIT counts as a move: INFO shows it.
    games.push_back({name, std::string("QUIT\n") + answer + "\nINFO\n",
                     start + QUIT_ASK +
                         (quits ? BYE
                                : prompt(monday_am("5:28")) + info_screen(monday_am("5:28"), 1) +
                                      prompt(monday_am("5:30")) + "\n")});
  }
  return games;
}

void PrintTo(const SpineGame& game, std::ostream* out) { *out << game.name; }

class SpineGames : public ::testing::TestWithParam<SpineGame> {};

TEST_P(SpineGames, WholeTranscript) {
  FixtureWorld world("spine");
  GameRun run = play(world, GetParam().input);
  EXPECT_EQ(run.output, GetParam().transcript);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.warnings, "");
}

INSTANTIATE_TEST_SUITE_P(Transcript, SpineGames, ::testing::ValuesIn(spine_games()),
                         [](const ::testing::TestParamInfo<SpineGame>& game) {
                           return game.param.name;
                         });

TEST(Transcript, PersonsWalkTheirTimetablesAcrossThePlayersRoom) {
  FixtureWorld world("spine");
  world.put("Person.DAT",
            "CAT \"The cat\" ALIVE 1 *5:24:27 \n"
            "ANN \"Ann\" ALIVE 2 *5:28:27 5:32:12 \n"
            "BOB \"Bob\" ALIVE 2 *5:29:27 5:36:3 \n");
  GameRun run = play(world, "WAIT\nlook\n");
  EXPECT_EQ(run.output,
            // The first person step comes at 5:24, before the first tick.
            WAIT_MARK + "The cat just arrived here.\n" + prompt(monday_am("5:26")) +
                // WAIT's four steps at 5:26, 5:28, 5:30 and 5:32; Bob's 5:29
                // fires at 5:30.
                "Ann just arrived here.\nBob just arrived here.\nAnn just left.\n"
                "Time passes...\n" +
                prompt(monday_am("5:36")) +
                // The step at the start of the next turn sees 5:36.
                "Bob just left.\n" + prompt(monday_am("5:38")) + "\n");
}

TEST(Transcript, ColorStringsAtEveryPlace) {
  FixtureWorld world("spine");
  world.put("Color.DAT", "<st>\n<hi>\r\n<in>\n<no>\n");
  GameRun run = play(world, "WAIT,QUIT\nn\n");
  EXPECT_EQ(run.output,
            "<no>"  // before any other output
            "<hi>[Wait]<no>" +
                ERASE_WAIT +                            // the room loader's marker
                "<st>\n - Monday,  5:26 Am<hi>\n><in>"  // header, prompt, typing
                "<no>Time passes...\n"                  // after the typed line
                "<no>" +
                QUIT_ASK +                                      // after the pending piece
                "<st>\n - Monday,  5:38 Am<hi>\n><in><no>\n");  // end of input
}

// A console that shows which output the game writes as control bytes, {so},
// and which reads it asks for: a command, (command), an answer, (answer), or
// a key, (key).
class MarkingConsole : public ScriptedConsole {
 public:
  using ScriptedConsole::ScriptedConsole;
  void write_control(std::string_view bytes) override { write("{" + std::string(bytes) + "}"); }
  std::optional<std::string> read_line(std::size_t max_length) override {
    write("(answer)");
    return ScriptedConsole::read_line(max_length);
  }
  std::optional<std::string> read_command(std::size_t max_length) override {
    write("(command)");
    return ScriptedConsole::read_line(max_length);
  }
  std::optional<unsigned char> read_key() override {
    write("(key)");
    return ScriptedConsole::read_key();
  }
};

// Display strings and the erasures of pause markers are control bytes; every
// other byte is text. The prompt reads commands; questions read answers.
TEST(Transcript, TheConsoleIsToldControlBytesAndCommands) {
  FixtureWorld world("spine");
  world.put("Color.DAT", "<st>\n<hi>\n<in>\n<no>\n");
  world.put("27.DAT", "Clearing\n?OWL \"REST\"\n*MOR\n*PRI \"Rested.\"\n.\n");
  TempFolder saves_folder;
  MarkingConsole console("rest\n save\nmine\nquit\nn\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(saves_folder.path());
  auto engine = std::make_unique<Engine>(console, data, saves);
  EXPECT_EQ(run_game(*engine), 0);
  const std::string erase_more = "{\b\b\b\b\b\b      \b\b\b\b\b\b}";
  EXPECT_EQ(console.output(),
            "{<no>}{<hi>}[Wait]{<no>}{" + ERASE_WAIT + "}" +
                "{<st>}\n - Monday,  5:26 Am{<hi>}\n>{<in>}(command){<no>}" +
                "{<hi>}[More]{<no>}(key)" + erase_more + "Rested.\n" +
                "{<st>}\n - Monday,  5:28 Am{<hi>}\n>{<in>}(command){<no>}" +
                "{<hi>}\nInsert save diskette and enter SAVE FileName\n(Default is KADRUNE)>"
                "{<in>}(answer){<no>}\nSaving...\n" +
                "{<st>}\n - Monday,  5:30 Am{<hi>}\n>{<in>}(command){<no>}" + QUIT_ASK +
                "(answer)" + "{<st>}\n - Monday,  5:32 Am{<hi>}\n>{<in>}(command){<no>}\n");
}

TEST(Transcript, ColorFileWithFewerLinesLeavesTheRestEmpty) {
  FixtureWorld world("spine");
  world.put("color.dat", "<st>\n");
  GameRun run = play(world, "");
  EXPECT_EQ(run.output, WAIT_MARK + "<st>\n - Monday,  5:26 Am\n>\n");
}

TEST(Transcript, MissingRoomFileAsksForTheAlternateDiskUntilFound) {
  FixtureWorld world("spine");
  std::string room = read_file(world.folder() / "27.DAT");
  world.remove("27.DAT");
  // The first two Returns find nothing; the file is back before the third.
  GameRun run = play(world, "\n\n\nQUIT\ny\n", {}, [&](int reads) {
    if (reads == 2) world.put_raw("27.dat", room);
  });
  EXPECT_EQ(run.output, DISK_ASK + DISK_ASK + DISK_ASK + WAIT_MARK + prompt(monday_am("5:26")) +
                            QUIT_ASK + BYE);
}

TEST(Transcript, EndOfInputAtTheAlternateDiskRequest) {
  FixtureWorld world("spine");
  world.remove("27.DAT");
  GameRun run = play(world, "\n");
  EXPECT_EQ(run.output, DISK_ASK + DISK_ASK + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Transcript, MissingRequiredDataFileStopsStartUp) {
  for (const char* name : {"Total.DAT", "Init.DAT", "Puzzle.DAT", "Item.DAT", "Person.DAT",
                           "General.DAT", "Trash.DAT", "GP.DAT"}) {
    SCOPED_TRACE(name);
    FixtureWorld world("spine");
    world.remove(name);
    GameRun run = play(world, "QUIT\ny\n");
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.warnings,
              "kadrune: missing data file in " + world.folder().string() + ": " + name + "\n");
  }
}

TEST(Transcript, DataFileNamesIgnoreCase) {
  FixtureWorld world("spine");
  std::string total = read_file(world.folder() / "Total.DAT");
  world.remove("Total.DAT");
  world.put_raw("TOTAL.DAT", total);
  std::string gp = read_file(world.folder() / "GP.DAT");
  world.remove("GP.DAT");
  world.put_raw("gp.dat", gp);
  GameRun run = play(world, "");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.output, WAIT_MARK + prompt(monday_am("5:26")) + "\n");
}

}  // namespace
}  // namespace kadrune::testing
