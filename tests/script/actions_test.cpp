// Every action code, and the consequences of searching for them anywhere in
// the line.
#include "script/actions.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/screen_text.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

// Each test gets a fresh world and engine, but within one test the engine keeps its state between
// actions, so an expectation can depend on the lines before it.
class Actions : public ::testing::Test {
 protected:
  // Two records share the name BOB, which lets a test show one action reaching both.
  Actions()
      : world(PlainFiles{{"Item.DAT", "LAMP \"A lamp.\" OK 5 4\nKEY \"A key.\" 1 9\n"},
                         {"Person.DAT", "BOB \"Bob\" ALIVE 0 *\nBOB \"Bobby\" 0 *\n"},
                         {"Puzzle.DAT", "LUCK\nGATE OPEN\n"},
                         {"page.txt", "A page.\n"}}),
        w(world, "kkkkk") {
    load_items(w.engine, w.engine.items);
    load_persons(w.engine, w.engine.persons);
    load_puzzle_flags(w.engine);
    // The LAMP lies in room 4, so DRI lists it, and ROOM in an action stands for 4.
    w.engine.state.room = 4;
    // The minute feeds the random draws as well as the clock, so the values expected after RAND
    // hold only for 24.
    w.engine.state.minute = 24;
  }
  // Runs one action line; what it printed and returned.
  std::pair<std::string, int> act(const std::string& line) {
    std::string text = line;
    int result = run_action(w.engine, text);
    // The position in seen carries over from call to call, so the result holds only text printed
    // since the last take.
    return {take_output(w.console, seen), result};
  }
  std::string printed(const std::string& line) { return act(line).first; }
  // Read as a signed byte, a stored 255 counts as -1.
  int flag(int i) const { return static_cast<std::int8_t>(w.engine.puzzles.records[i].value); }
  const ItemRecord& item(int i) const { return w.engine.items.records[i]; }
  const PersonRecord& person(int i) const { return w.engine.persons.records[i]; }
  // True only for a GameOver with exit code 0; another code or a normal return gives false. The
  // output is not taken here and waits for the next take_output.
  bool ends_game(const std::string& line) {
    std::string text = line;
    try {
      run_action(w.engine, text);
    } catch (const GameOver& over) {
      return over.exit_code == 0;
    }
    return false;
  }

  // Must stay declared before w, which is built from it and has to be destroyed first.
  FixtureWorld world;
  EngineInWorld w;
  std::size_t seen = 0;
};

TEST_F(Actions, PrintingAndPausing) {
  // Neither the percent sign nor the backslashes are interpreted: both backslashes and the n come
  // out as written.
  EXPECT_EQ(act("PRI \"Hello, 100% \\\\n.\""),
            std::make_pair(std::string("Hello, 100% \\\\n.\n"), 0));
  EXPECT_EQ(printed("PRI"), "\n");  // no quoted text: an empty line
  w.engine.quoted_text = "Rosebud, it said";
  EXPECT_EQ(printed("PRI QUOTE"), "Rosebud, it said\n");
  // QUOTE anywhere in the text replaces all of it, not just the word.
  EXPECT_EQ(printed("PRI \"the QUOTE of the day\""), "Rosebud, it said\n");
  EXPECT_EQ(act("MOR"), std::make_pair(MORE_MARK, 0));
  EXPECT_EQ(printed("MOR PRI \"after\""), MORE_MARK + "after\n");
  // TOMORROW contains MOR, so the pause comes first and the text still prints.
  EXPECT_EQ(printed("PRI \"See you TOMORROW.\""), MORE_MARK + "See you TOMORROW.\n");
  EXPECT_EQ(printed("PRI \"Then DRINK.\""), "Lamp is here.\n");  // DRI, not PRI
  EXPECT_EQ(printed("PRI \"SUNSET comes\""), "");                // a SET, of no flag
  EXPECT_EQ(printed("DII LAMP"), "A lamp.\n");
  EXPECT_EQ(printed("DIS \"page.txt\""), "A page.\n");
  EXPECT_EQ(printed("DIS \"missing.txt\""), "");
  EXPECT_EQ(w.console.warnings(), "missing.txt: the text file named by DIS cannot be opened\n");
}

TEST_F(Actions, ACodeOfFourLettersIsFoundOnlyWhole) {
  EXPECT_EQ(printed("PRI \"INI\""), "INI\n");
  EXPECT_EQ(printed("PRI \"INITIAL\""), "");  // INIT, which ends the line
  EXPECT_EQ(printed("PRI \"GOT\""), "GOT\n");
  EXPECT_EQ(printed("PRI \"GOTOP\""), "");
  EXPECT_EQ(printed("PRI STO"), "\n");  // the line ends before a fourth letter
  EXPECT_TRUE(ends_game("PRI \"STOPPED\""));
}

TEST_F(Actions, PointsInformationAndThePlayer) {
  EXPECT_EQ(printed("INP 5"), "\aNote: your point total just went up by 5.\n");
  EXPECT_EQ(printed("INP 0"), "\aNote: your point total just went up by 0.\n");
  EXPECT_EQ(printed("INP -3"), "\aNote: your point total just went up by -3.\n");
  // 5 + 0 - 3 = 2: a negative amount is subtracted, though the message still says "went up".
  EXPECT_EQ(w.engine.state.points, 2);
  w.engine.state.set_room_name("Hall");
  // INFO acts before INP, so the screen still shows 2 points.
  EXPECT_EQ(printed("INFO INP 1"), info_screen("Monday, 12:24 Am", 1, "Hall", 2) +
                                       "\aNote: your point total just went up by 1.\n");
  act("SCR \"The Long Gallery of the Western Wing\"");
  // The name is cut to 29 characters.
  EXPECT_EQ(w.engine.state.room_name_text(), "The Long Gallery of the Weste");
  act("SCR");
  EXPECT_EQ(w.engine.state.room_name_text(), "");
  act("UUL 12");
  EXPECT_EQ(w.engine.state.room, 12);
  act("UUS ALIVE");
  EXPECT_EQ(w.engine.state.alive, 1);
  // Only the bare word ALIVE gives 1; any words after it make the status 0.
  act("UUS ALIVE and well");
  EXPECT_EQ(w.engine.state.alive, 0);
  act("INS");
  act("INS");
  EXPECT_EQ(w.engine.state.insanity, 2);
}

TEST_F(Actions, FlagsAndTheRandomValue) {
  act("SET LUCK 7");
  EXPECT_EQ(flag(0), 7);
  act("SET LUCK 300");
  // 300 does not fit in a byte and wraps: 300 - 256 = 44.
  EXPECT_EQ(flag(0), 44);
  act("SET luck -1");
  EXPECT_EQ(flag(0), -1);
  act("INC LUCK");
  EXPECT_EQ(flag(0), 0);
  act("DEC LUCK");
  EXPECT_EQ(flag(0), -1);
  act("INC GATE OPEN");  // the whole remainder names the flag
  EXPECT_EQ(flag(1), 1);
  act("SET GATE OPEN 5");  // the first word does not
  EXPECT_EQ(flag(1), 1);

  // Minute 24: index 24 mod 13 of "LUCK RAND 1 6" is a space (32).
  act("SET LUCK RAND 1 6");
  // 24 + 32 = 56, and 1 + 56 mod 6 = 3. The next draw adds 56 again: 1 + 112 mod 6 = 5.
  EXPECT_EQ(w.engine.rand_accumulator, 56);
  EXPECT_EQ(flag(0), 3);
  act("SET LUCK RAND 1 6");
  EXPECT_EQ(w.engine.rand_accumulator, 112);
  EXPECT_EQ(flag(0), 5);
  // An empty range draws its low bound.
  act("SET LUCK RAND 9 2");
  EXPECT_EQ(flag(0), 9);
  act("SET LUCK RAND 4 4");
  EXPECT_EQ(flag(0), 4);
}

TEST_F(Actions, ItemsAndPersons) {
  act("UIL KEY ROOM");
  EXPECT_EQ(item(1).location, 4);
  act("UIL KEY USER");
  EXPECT_EQ(item(1).location, 1000);
  // BATHROOM contains ROOM, so the KEY goes to the player's room.
  act("UIL KEY BATHROOM");
  EXPECT_EQ(item(1).location, 4);
  act("UIL KEY 17");
  EXPECT_EQ(item(1).location, 17);
  act("UIS LAMP OK");
  EXPECT_EQ(item(0).status, 0);
  act("UIS lamp broken");
  EXPECT_EQ(item(0).status, 1);
  act("CID LAMP \"A lamp, lit.\"");
  EXPECT_EQ(field_text(item(0).description), "A lamp, lit.");
  act("CID lamp \"not found: no case conversion\"");
  EXPECT_EQ(field_text(item(0).description), "A lamp, lit.");
  // A description keeps at most 100 characters; the other 30 are dropped.
  act("CID LAMP \"" + std::string(130, 'x') + "\"");
  EXPECT_EQ(field_text(item(0).description), std::string(100, 'x'));

  EXPECT_EQ(printed("UTL BOB ROOM"), "Bob just arrived here.\nBobby just arrived here.\n");
  // The arrival is announced again even though both are already in the room.
  EXPECT_EQ(printed("UTL BOB ROOM"), "Bob just arrived here.\nBobby just arrived here.\n");
  // Room 9 is not the player's, so the move is silent.
  EXPECT_EQ(printed("UTL BOB 9"), "");
  EXPECT_EQ(person(0).location, 9);
  act("UTS BOB ASLEEP");
  EXPECT_EQ(person(0).alive, 0);
  act("UTS BOB ALIVE");
  EXPECT_EQ(person(1).alive, 1);
  // With the KEY beside the LAMP in room 4, the sentence turns to "are".
  w.engine.items.records[1].location = 4;
  EXPECT_EQ(printed("DRI"), "Lamp, Key are here.\n");
}

TEST_F(Actions, ScanControl) {
  EXPECT_EQ(act("DEL"), std::make_pair(std::string(), 1));
  w.engine.fired_rules = 5;
  EXPECT_EQ(act("INIT"), std::make_pair(std::string(), 0));
  EXPECT_EQ(w.engine.fired_rules, 0);
  // Labels are found by line index: x: stands at 1 and 4, y: at 3 here and at 1 in the general
  // script.
  set_script(w.engine.room_script, {"a", "x:", "b", "y:", "x:"});
  set_script(w.engine.general_script, {"q", "y:", "r"});
  act("GOTO x");
  EXPECT_EQ(w.engine.line_cursor, 4);  // the last line holding it
  act("GOTO y");
  EXPECT_EQ(w.engine.line_cursor, 1);  // GeneralScript's wins
  w.engine.line_cursor = 2;
  act("GOTO z");
  EXPECT_EQ(w.engine.line_cursor, 2);  // no such label
  // Only the earliest code in the order is performed.
  EXPECT_EQ(act("PRI \"DEL\""), std::make_pair(std::string(), 1));
}

TEST_F(Actions, EndingTheGame) {
  EXPECT_TRUE(ends_game("DIE"));
  EXPECT_TRUE(ends_game("STOP"));
  EXPECT_TRUE(ends_game("PRI \"The SOLDIER waves.\""));
  EXPECT_TRUE(ends_game("PRI \"You DIED.\""));
  // Codes match in capitals only, so "died" is plain text.
  EXPECT_FALSE(ends_game("PRI \"You died.\""));
  // This takes the output of all five actions, so it also shows that the four that ended the game
  // printed nothing.
  EXPECT_EQ(take_output(w.console, seen), "You died.\n");
}

}  // namespace
}  // namespace kadrune::testing
