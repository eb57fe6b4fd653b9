// Whole games played in a small fixture world, compared byte for byte.
#include <gtest/gtest.h>

#include "shell/turn_loop.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

const std::string ERASE_WAIT = "\b \b\b \b\b \b\b \b\b \b\b \b";
const std::string WAIT_MARK = "[Wait]" + ERASE_WAIT;

std::string header(const std::string& time) { return "\n - " + time + "\n>"; }

std::string info_screen(const std::string& time, int moves) {
  return "\nKadrune Information:\nCurrent Time..... : " + time +
         "\nTotal Moves...... : " + std::to_string(moves) +
         "\nCurrent Room..... : \nTotal Points..... : 0\nCurrent Insanity. : 0\n";
}

const std::string QUIT_ASK = "Type [Y]es to quit, [N]o to contine.\n>";
const std::string BYE = "\nBye!\n";

TEST(Transcript, FirstPromptShowsMondayFiveTwentySix) {
  FixtureWorld world("spine");
  GameRun run = play(world, "QUIT\ny\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + QUIT_ASK + BYE);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.warnings, "");
}

TEST(Transcript, EndOfInputEndsTheGameCleanly) {
  FixtureWorld world("spine");
  GameRun run = play(world, "");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "\n");
  EXPECT_EQ(run.exit_code, 0);

  // Also while the QUIT confirmation waits for its answer.
  run = play(world, "QUIT\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + QUIT_ASK + "\n");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(Transcript, QuitAnswers) {
  FixtureWorld world("spine");
  struct Case {
    const char* answer;
    bool quits;
  };
  const Case cases[] = {{"Y", true},  {"y", true}, {"yes", true},    {"YES", true},
                        {"N", false}, {"", false}, {"maybe", false}, {" y", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    GameRun run = play(world, std::string("QUIT\n") + c.answer + "\nINFO\n");
    std::string expected = WAIT_MARK + header("Monday,  5:26 Am") + QUIT_ASK;
    if (c.quits) {
      expected += BYE;
    } else {
      // The refused QUIT counts as a move: INFO shows it.
      expected += header("Monday,  5:28 Am") + info_screen("Monday,  5:28 Am", 1) +
                  header("Monday,  5:30 Am") + "\n";
    }
    EXPECT_EQ(run.output, expected);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(Transcript, InfoShowsTheMovesBeforeTheLineAndGivesItsMoveBack) {
  FixtureWorld world("spine");
  GameRun run = play(world, "INFO\nlook\nINFO\ninfo\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") +
                            info_screen("Monday,  5:26 Am", 0) + header("Monday,  5:28 Am") +
                            header("Monday,  5:30 Am") + info_screen("Monday,  5:30 Am", 1) +
                            header("Monday,  5:32 Am") + info_screen("Monday,  5:32 Am", 1) +
                            header("Monday,  5:34 Am") + "\n");
}

TEST(Transcript, WaitMovesTheClockTenMinutes) {
  FixtureWorld world("spine");
  // PAUSE is a synonym of WAIT; AWAIT holds WAIT too.
  GameRun run = play(world, "wait\npause\nawait\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Time passes...\n" +
                            header("Monday,  5:36 Am") + "Time passes...\n" +
                            header("Monday,  5:46 Am") + "Time passes...\n" +
                            header("Monday,  5:56 Am") + "\n");
}

TEST(Transcript, WaitCarriesIntoTheNextHourAndDay) {
  FixtureWorld world("spine");
  // Every WAIT turn moves the clock ten minutes in all.
  std::string input;
  for (int i = 0; i < 111; ++i) input += "WAIT\n";
  GameRun run = play(world, input);
  // 5:26 + 111 * 10 minutes = 23:56 on Monday; one more WAIT passes midnight.
  EXPECT_NE(run.output.find(header("Monday, 11:56 Pm") + "\n"), std::string::npos);
  run = play(world, input + "WAIT\n");
  EXPECT_NE(run.output.find(header("Tuesday, 12:06 Am") + "\n"), std::string::npos);
}

TEST(Transcript, EmptyLineAndNoiseWordsPassTime) {
  FixtureWorld world("spine");
  // "the a" holds only noise words, "!!" only punctuation.
  GameRun run = play(world, "\nthe a\n!!\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Time passes...\n" +
                            header("Monday,  5:28 Am") + "Time passes...\n" +
                            header("Monday,  5:30 Am") + "Time passes...\n" +
                            header("Monday,  5:32 Am") + "\n");
}

TEST(Transcript, CommaLineRunsAsTwoTurns) {
  FixtureWorld world("spine");
  GameRun run = play(world, "WAIT,INFO\nINFO\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Time passes...\n" +
                            // No header and no prompt before the piece after the comma;
                            // its turn still ticks the clock.
                            info_screen("Monday,  5:36 Am", 1) + header("Monday,  5:38 Am") +
                            info_screen("Monday,  5:38 Am", 1) + header("Monday,  5:40 Am") + "\n");
}

TEST(Transcript, PieceAfterCommaAndBlankMissesWholeLineCommands) {
  FixtureWorld world("spine");
  // " INFO" keeps one leading blank after normalization, so it is not INFO,
  // and its turn still counts as a move.
  GameRun run = play(world, "look, INFO\nINFO\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + header("Monday,  5:30 Am") +
                            info_screen("Monday,  5:30 Am", 2) + header("Monday,  5:32 Am") + "\n");
}

TEST(Transcript, JiveSwitchesTestedIndependently) {
  FixtureWorld world("spine");
  GameRun run = play(world, "jive on off\njive monkey\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "Jive on!\nJive Off!\n" +
                            header("Monday,  5:28 Am") + "Jive on!\n" + header("Monday,  5:30 Am") +
                            "\n");
}

TEST(Transcript, PersonsWalkTheirTimetablesAcrossThePlayersRoom) {
  FixtureWorld world("spine");
  world.put("Person.DAT",
            "CAT \"The cat\" ALIVE 1 *5:24:27 \n"
            "ANN \"Ann\" ALIVE 2 *5:28:27 5:32:12 \n"
            "BOB \"Bob\" ALIVE 2 *5:29:27 5:36:3 \n");
  GameRun run = play(world, "WAIT\nlook\n");
  EXPECT_EQ(run.output,
            // The first person step comes at 5:24, before the first tick.
            WAIT_MARK + "The cat just arrived here.\n" + header("Monday,  5:26 Am") +
                // WAIT's four steps at 5:26, 5:28, 5:30 and 5:32; Bob's 5:29
                // fires at 5:30.
                "Ann just arrived here.\nBob just arrived here.\nAnn just left.\n"
                "Time passes...\n" +
                header("Monday,  5:36 Am") +
                // The step at the start of the next turn sees 5:36.
                "Bob just left.\n" + header("Monday,  5:38 Am") + "\n");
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
  const std::string ask = "Insert alternate disk into default drive and tap [Return].\n>";
  EXPECT_EQ(run.output, ask + ask + ask + WAIT_MARK + header("Monday,  5:26 Am") + QUIT_ASK + BYE);
}

TEST(Transcript, EndOfInputAtTheAlternateDiskRequest) {
  FixtureWorld world("spine");
  world.remove("27.DAT");
  GameRun run = play(world, "\n");
  const std::string ask = "Insert alternate disk into default drive and tap [Return].\n>";
  EXPECT_EQ(run.output, ask + ask + "\n");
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
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + "\n");
}

TEST(Transcript, TypedLineIsCutAt79Characters) {
  FixtureWorld world("spine");
  // 79 characters of padding and then WAIT: the WAIT is cut away.
  GameRun run = play(world, std::string(79, 'x') + "WAIT\n" + std::string(75, 'x') + "WAIT\n");
  EXPECT_EQ(run.output, WAIT_MARK + header("Monday,  5:26 Am") + header("Monday,  5:28 Am") +
                            "Time passes...\n" + header("Monday,  5:38 Am") + "\n");
}

}  // namespace
}  // namespace kadrune::testing
