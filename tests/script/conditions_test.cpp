// Every condition code against one world state: what holds, what fails, and
// whether a failure ends the condition line.
#include "script/conditions.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

// Each test gets a fresh copy of this world, as the framework builds a new fixture for each. The
// first LAMP lies in room 4, where the player and BOB are put too, and weighs 5. The second LAMP
// at 1000 is there to show that a later record of the same name is not asked.
class Conditions : public ::testing::Test {
 protected:
  Conditions()
      : world(PlainFiles{{"Item.DAT",
                          "LAMP \"A lamp.\" OK 5 4\n"
                          "KEY \"A key.\" 1 USER\n"
                          "LAMP \"A second lamp.\" OK 7 1000\n"},
                         {"Person.DAT",
                          "BOB \"Bob\" ALIVE 0 *\n"
                          "DEAD \"Ghost\" 0 *\n"},
                         {"Puzzle.DAT", "SHEDOPEN\nNEG\n"}}),
        w(world) {
    load_items(w.engine, w.engine.items);
    load_persons(w.engine, w.engine.persons);
    load_puzzle_flags(w.engine);
    Engine& e = w.engine;
    // Set after the loaders, which fill these records. BOB is the first record and goes to room 4,
    // while DEAD stays at 0, so TPL DEAD MYROOM holds and TPL BOB MYROOM fails.
    e.persons.records[0].location = 4;
    set_puzzle_flag(e.puzzles, "SHEDOPEN", 1);
    // The flag keeps one byte, 255 here, and is read back as signed, so TPS NEG -1 holds and TPS
    // NEG 255 does not.
    set_puzzle_flag(e.puzzles, "NEG", -1);
    e.state.room = 4;
    e.state.alive = 1;
    e.state.day = 2;
    e.state.hour = 13;
    e.state.minute = 24;
    e.state.insanity = 3;
    // Leaves 10 below the limit of 50: EWL 10 just fits and EWL 11 does not.
    e.state.carried_weight = 40;
    e.state.moves = 10;
  }
  // Must stand before w, which is built from it; members are built in the order they are declared.
  FixtureWorld world;
  EngineInWorld w;
};

// The rows run one after another in the same world with no reset, so a code that changed the world
// would upset the rows behind it.
TEST_F(Conditions, EveryCode) {
  struct Case {
    const char* token;
    // A count of the codes that held, not a yes or no. It is separate from ends_line: in TISNOT
    // NONE the failed TIS ends the line, yet NOT is still applied and counts 1.
    int satisfied;
    bool ends_line;
    // The player's line, given just for the phrase codes CPI, OWL and NCP.
    const char* typed = "";
  };
  // Where a number is compared, the script's stands on the left: LTM 22 holds as 22 < 24, GTM 58
  // as 58 > 24. CPI looks for its phrase anywhere in the typed line, so GET is found in FORGET IT,
  // while OWL wants the whole line.
  const Case cases[] = {
      {"TIS LAMP", 1, false},
      {"TIS KEY", 0, true},  // not OK
      {"TIS NONE", 0, true},
      {"ALT", 1, false},
      {"XALTX", 1, false},
      {"NOT", 1, false},
      {"UID", 0, true},
      {"TIL LAMP ROOM", 1, false},
      {"TIL LAMP 4", 1, false},
      {"TIL LAMP MYROOM", 1, false},  // holds ROOM
      {"TIL LAMP BATHROOM", 1, false},
      {"TIL KEY USER", 1, false},
      {"TIL KEY 1000", 1, false},
      {"TIL LAMP USER", 0, true},  // only the first LAMP is asked
      {"TIL LAMP 5", 0, true},
      {"NIL LAMP 5", 1, false},
      {"NIL NONE ROOM", 1, false},
      {"NIL LAMP ROOM", 0, true},
      {"TPL BOB ROOM", 1, false},
      {"TPL BOB 4", 1, false},
      {"TPL BOB MYROOM", 0, true},  // persons read MYROOM as the number 0
      {"TPL DEAD MYROOM", 1, false},
      {"TPL DEAD USER", 1, false},  // USER gives 0 for persons
      {"NPL BOB 5", 1, false},
      {"NPL NONE 4", 1, false},
      {"NPL BOB ROOM", 0, true},
      {"TUL 4", 1, false},
      {"TUL 5", 0, true},
      {"NUL 5", 1, false},
      {"NUL 4", 0, true},
      {"TTS BOB", 1, false},
      {"TTS DEAD", 0, true},
      {"NTS DEAD", 1, false},
      {"NTS NONE", 1, false},
      {"NTS BOB", 0, true},
      {"TPS SHEDOPEN 1", 1, false},
      {"TPS NEG -1", 1, false},
      {"TPS NEG 255", 0, true},
      {"TPS NONE 0", 0, true},
      {"NPS SHEDOPEN 0", 1, false},
      {"NPS NONE 1", 1, false},
      {"NPS SHEDOPEN 1", 0, true},
      {"ETD 2", 1, false},
      {"ETD 3", 0, true},
      {"LTD 1", 1, false},  // the script's number is on the left: 1 < day 2
      {"LTD 2", 0, true},
      {"GTD 3", 1, false},
      {"GTD 2", 0, true},
      {"ETH 13", 1, false},
      {"LTH 12", 1, false},  // from 13:00 on
      {"GTH 12", 0, true},
      {"GTH 14", 1, false},
      {"ETM 24", 1, false},
      {"LTM 22", 1, false},
      {"LTM 58", 0, true},
      {"GTM 58", 1, false},
      {"ETI 3", 1, false},
      {"LTI 2", 1, false},
      {"GTI 4", 1, false},
      {"GTI 3", 0, true},
      {"ETI", 0, true},  // no number reads as 0
      {"CPI \"GET\"", 1, false, "FORGET IT"},
      {"OWL \"GET\"", 0, true, "FORGET IT"},
      {"OWL \"FORGET IT\"", 1, false, "FORGET IT"},
      {"CPI \"\"", 1, false, "LOOK"},
      {"CPI", 1, false, "LOOK"},
      {"CPI \"LOOK", 1, false, "LOOK"},  // one quote: the empty phrase
      {"OWL \"\"", 1, false, ""},
      {"OWL \"\"", 0, true, "X"},
      {"NCP \"\"", 0, true, "LOOK"},
      {"NCP \"XYZ\"", 1, false, "LOOK"},
      {"EWL 10", 1, false},  // 10 <= 50 - 40
      {"EWL 11", 0, true},
      {"EWL LAMP", 1, false},
      {"EWL -5", 1, false},  // an item name; no such item weighs 0
      {"FOO", 0, false},     // no code at all: never holds, the line goes on
      {"", 0, false},
      {"TISALT LAMP", 2, false},  // two codes, each applied
      {"TISNOT NONE", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    std::int16_t satisfied = 0;
    bool ends = apply_condition_codes(w.engine, c.token, c.typed, satisfied);
    EXPECT_EQ(satisfied, c.satisfied);
    EXPECT_EQ(ends, c.ends_line);
  }
  // TFD has no row above because it prints a quip; the codes tried here must print nothing.
  EXPECT_EQ(w.console.output(), "");
}

// 41 + 10 is 51, one over 50. With the EWL 10 row at a weight of 40, this pins the limit as
// inclusive.
TEST_F(Conditions, CarriedWeightOneOverTheLimit) {
  w.engine.state.carried_weight = 41;
  std::int16_t satisfied = 0;
  EXPECT_TRUE(apply_condition_codes(w.engine, "EWL 10", "", satisfied));
  EXPECT_EQ(satisfied, 0);
}

TEST_F(Conditions, CounterAndPlayerTests) {
  std::int16_t satisfied = 0;
  w.engine.fired_rules = 1;
  EXPECT_TRUE(apply_condition_codes(w.engine, "NOT", "", satisfied));
  // UID holds once alive is 0, and the count of 1 below is its own, as the failed NOT added
  // nothing.
  w.engine.state.alive = 0;
  EXPECT_FALSE(apply_condition_codes(w.engine, "UID", "", satisfied));
  EXPECT_EQ(satisfied, 1);
}

// TFD neither counts as satisfied nor ends the line; it just prints, and only while fired_rules is
// 0. The quip follows the move count: 0 and 11 give the same one, and -3 gives the one that 8
// moves, eleven more, gives in every_code_test.cpp.
TEST_F(Conditions, FailureQuipsByMoves) {
  struct Case {
    int moves;
    int counter;
    const char* printed;
  };
  const Case cases[] = {
      {0, 0, "Yah, right.\n"},
      {10, 0, "Did you really think that would help?\n"},
      {11, 0, "Yah, right.\n"},
      {4, 0, "Your efforts are fruitless.\n"},
      {-3, 0, "Why?!?\n"},  // a wrapped count still picks a quip
      {10, 2, ""},          // something fired: no quip
  };
  // Marks how much of the console's output was already taken, so it lives outside the loop and
  // each row sees its own quip alone.
  std::size_t seen = 0;
  for (const Case& c : cases) {
    w.engine.state.moves = static_cast<std::int16_t>(c.moves);
    w.engine.fired_rules = static_cast<std::int16_t>(c.counter);
    std::int16_t satisfied = 0;
    EXPECT_FALSE(apply_condition_codes(w.engine, "TFD", "", satisfied));
    EXPECT_EQ(satisfied, 0);
    EXPECT_EQ(take_output(w.console, seen), c.printed) << c.moves;
  }
}

}  // namespace
}  // namespace kadrune::testing
