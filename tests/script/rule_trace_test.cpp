// The trace of rule evaluation: one line per event, FILE:LINE first, and for
// a token that failed what the world held that it tested.
#include "script/rule_trace.h"

#include <gtest/gtest.h>

#include <memory>

#include "script/rule_evaluator.h"
#include "script/script_table.h"
#include "shell/turn_loop.h"
#include "support/fixture_world.h"
#include "support/trace_text.h"

namespace kadrune::testing {
namespace {

// A quay whose door opens only for the player who carries the key; the key
// lies in the loft, room 28.
PlainFiles quay_world() {
  return {
      {"Total.DAT", "28\n"},
      {"Init.DAT", "*SCR \"The Quay\"\n"},
      {"Item.DAT", "KEY \"A rusty key.\" OK 1 28\n"},
      {"Person.DAT", ""},
      {"Puzzle.DAT", ""},
      {"General.DAT", ""},
      {"Trash.DAT", "THE\n"},
      {"GP.DAT", "?TFD\n.\n"},
      {"27.DAT",
       "?OWL \"LOOK\"\n"
       "*PRI \"A quay. The shed door is to the north.\"\n"
       ".\n"
       "?CPI \"OPEN\"?TIL KEY USER\n"
       "*PRI \"The key turns and the door swings open.\"\n"
       ".\n"
       "?CPI \"OPEN\"?NOT\n"
       "*PRI \"The door is locked.\"\n"
       ".\n"},
  };
}

TEST(RuleTrace, ExplainsARuleThatDoesNotFire) {
  FixtureWorld world(quay_world());
  ScriptedConsole console("open the door\n");
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(world.folder());
  auto engine = std::make_unique<Engine>(console, data, saves);
  TraceText trace;
  RuleTrace watcher(*engine, trace);
  engine->rule_observer = &watcher;
  EXPECT_EQ(run_game(*engine), 0);

  EXPECT_EQ(trace.text(),
            "== 27.DAT: room rules for \"\" at Monday,  5:24 Am\n"
            "27.DAT:1: rule tested: ?OWL \"LOOK\"\n"
            "27.DAT:1: token failed: OWL \"LOOK\" (the typed line is \"\")\n"
            "27.DAT:4: rule tested: ?CPI \"OPEN\"?TIL KEY USER\n"
            "27.DAT:4: token failed: CPI \"OPEN\" (the typed line is \"\")\n"
            "27.DAT:7: rule tested: ?CPI \"OPEN\"?NOT\n"
            "27.DAT:7: token failed: CPI \"OPEN\" (the typed line is \"\")\n"
            "== 27.DAT: room rules for \"LOOK\" at Monday,  5:24 Am\n"
            "27.DAT:1: rule tested: ?OWL \"LOOK\"\n"
            "27.DAT:1: fired\n"
            "27.DAT:2: action: *PRI \"A quay. The shed door is to the north.\"\n"
            "27.DAT:4: rule tested: ?CPI \"OPEN\"?TIL KEY USER\n"
            "27.DAT:4: token failed: CPI \"OPEN\" (the typed line is \"LOOK\")\n"
            "27.DAT:7: rule tested: ?CPI \"OPEN\"?NOT\n"
            "27.DAT:7: token failed: CPI \"OPEN\" (the typed line is \"LOOK\")\n"
            "== 27.DAT: room rules for \"OPEN DOOR\" at Monday,  5:26 Am\n"
            "27.DAT:1: rule tested: ?OWL \"LOOK\"\n"
            "27.DAT:1: token failed: OWL \"LOOK\" (the typed line is \"OPEN DOOR\")\n"
            "27.DAT:4: rule tested: ?CPI \"OPEN\"?TIL KEY USER\n"
            "27.DAT:4: token failed: TIL KEY USER (KEY is at 28)\n"
            "27.DAT:7: rule tested: ?CPI \"OPEN\"?NOT\n"
            "27.DAT:7: token failed: NOT (the count of fired rules is 1)\n"
            "== GP.DAT: general rules for \"OPEN DOOR\" at Monday,  5:26 Am\n"
            "GP.DAT:1: rule tested: ?TFD\n"
            "GP.DAT:1: token failed: TFD (TFD never holds)\n");
  // Every evaluation ended flushed.
  EXPECT_EQ(trace.flushed(), trace.text().size());
  // Nothing of it reached the screen.
  EXPECT_EQ(console.output(),
            "[Wait]\b \b\b \b\b \b\b \b\b \b\b \bA quay. The shed door is to the north.\n"
            "\nThe Quay - Monday,  5:26 Am\n>\nThe Quay - Monday,  5:28 Am\n>\n");
}

class TracedScan : public ::testing::Test {
 protected:
  TracedScan() : world(PlainFiles{{"Puzzle.DAT", "DOOR\n"}}), w(world), watcher(w.engine, trace) {
    load_puzzle_flags(w.engine);
    w.engine.room_file_name = "27.DAT";
    w.engine.rule_observer = &watcher;
  }
  FixtureWorld world;
  EngineInWorld w;
  TraceText trace;
  RuleTrace watcher;
};

TEST_F(TracedScan, TellsOfLinesUsedUpElseGotoAndTokensThatHoldTwice) {
  set_script(w.engine.general_script, std::vector<std::string>(30, "x"));
  w.engine.general_script.lines[25] = "far:\n";
  set_script(w.engine.room_script, {
                                       "?ALT",             // 1: fires
                                       "*PRI \"One.\"",    // 2: runs
                                       "?ALT",             // 3: ends the block, used up
                                       "*PRI \"Two.\"",    // 4: passed over
                                       ".",                // 5
                                       "?TPS DOOR 1",      // 6: fails
                                       "ELSE",             // 7: the alternatives run
                                       "*GOTO next",       // 8: jumps to 11
                                       "*PRI \"Never.\"",  // 9
                                       ".",                // 10
                                       "next:",            // 11: ends the block
                                       "?ALTUID",  // 12: both hold (no one made the player alive)
                                       ".",        // 13: used up
                                       "?XYZ? ALT?",  // 14: three tokens that fail
                                       ".",           // 15
                                       "?ALT",        // 16: fires
                                       "*GOTO far",   // 17: past the end
                                       ".",           // 18
                                   });
  evaluate_rules(w.engine, "", ROOM_SCRIPT);
  EXPECT_EQ(trace.text(),
            "== 27.DAT: room rules for \"\" at Monday, 12:00 Am\n"
            "27.DAT:1: rule tested: ?ALT\n"
            "27.DAT:1: fired\n"
            "27.DAT:2: action: *PRI \"One.\"\n"
            "27.DAT:3: used up, not tested: ?ALT\n"
            "27.DAT:6: rule tested: ?TPS DOOR 1\n"
            "27.DAT:6: token failed: TPS DOOR 1 (DOOR is 0)\n"
            "27.DAT:7: else: the alternative actions run\n"
            "27.DAT:8: action: *GOTO next\n"
            "27.DAT:8: goto: on at 27.DAT:11\n"
            "27.DAT:12: rule tested: ?ALTUID\n"
            "27.DAT:12: token held 2 times: ALTUID (a rule fires only when each token holds "
            "once)\n"
            "27.DAT:14: rule tested: ?XYZ? ALT?\n"
            "27.DAT:14: token failed: XYZ (no condition code in XYZ)\n"
            "27.DAT:14: token failed:  ALT (a space after '?' leaves no code word)\n"
            "27.DAT:14: token failed:  (an empty token never holds)\n"
            "27.DAT:16: rule tested: ?ALT\n"
            "27.DAT:16: fired\n"
            "27.DAT:17: action: *GOTO far\n"
            "27.DAT:17: goto: line 26 is past the end of 27.DAT, so the evaluation ends\n");
  EXPECT_EQ(w.console.output(), "One.\n");
  EXPECT_EQ(trace.flushed(), trace.text().size());
}

TEST_F(TracedScan, TellsWhereAnEndlessLoopWasStopped) {
  // The room label's index is the GOTO line itself in the general table, so
  // the GOTO runs again and again: every line taken after the first is it.
  set_script(w.engine.room_script, {"a", "loop:", "END"});
  set_script(w.engine.general_script, {"?ALT", "*GOTO loop", ".", "END"});
  // All but the last 100,000 steps of the budget are spent already.
  w.engine.budget.steps = CommandBudget::STEPS - 100000;
  evaluate_rules(w.engine, "", GENERAL_SCRIPT);
  // Each round takes the GOTO line (a step) and searches both tables for
  // the label (one step and one for each of their seven lines): the last
  // 100,000 steps of the budget are spent in round 11,111.
  std::string expected =
      "== GP.DAT: general rules for \"\" at Monday, 12:00 Am\n"
      "GP.DAT:1: rule tested: ?ALT\n"
      "GP.DAT:1: fired\n";
  for (int round = 1; round < 11111; ++round) {
    expected += "GP.DAT:2: action: *GOTO loop\nGP.DAT:2: goto: on at GP.DAT:2\n";
  }
  expected += "GP.DAT:2: action: *GOTO loop\n";
  const std::string stop = "GP.DAT:3: stopped after ";
  const std::string& text = trace.text();
  ASSERT_EQ(text.substr(0, expected.size()), expected);
  EXPECT_EQ(text.substr(expected.size()), stop + std::to_string(w.engine.budget.steps) +
                                              " steps: the command's budget is spent\n");
  EXPECT_EQ(trace.flushed(), trace.text().size());
}

TEST(RuleTracePlaces, AreLinesOfTheFileAfterALineReadInPieces) {
  // Line 1 is 100 characters long and fills two entries of the table; every
  // place after it is still the line of the file, in the trace as in the
  // note that a loop was stopped.
  const std::string room = std::string(100, '=') + "\n" +
                           "?OWL \"GO\"\n"   // 2
                           "*PRI \"Gone.\"\n"  // 3
                           "*GOTO THERE\n"     // 4
                           ".\n"               // 5
                           "?OWL \"LOOP\"\n"   // 6
                           "*GOTO LOOP LOOP:\n"  // 7
                           "THERE:\n"          // 8
                           "END\n";            // 9
  FixtureWorld world(PlainFiles{{"5.DAT", room}});
  EngineInWorld w(world);
  TraceText trace;
  RuleTrace watcher(w.engine, trace);
  w.engine.rule_observer = &watcher;
  w.engine.room_file_name = "5.DAT";
  load_room_script(w.engine, "5.DAT");
  evaluate_rules(w.engine, "GO", ROOM_SCRIPT);
  w.engine.budget.steps = CommandBudget::STEPS - 100;
  evaluate_rules(w.engine, "LOOP", ROOM_SCRIPT);
  std::string expected =
      "== 5.DAT: room rules for \"GO\" at Monday, 12:00 Am\n"
      "5.DAT:2: rule tested: ?OWL \"GO\"\n"
      "5.DAT:2: fired\n"
      "5.DAT:3: action: *PRI \"Gone.\"\n"
      "5.DAT:4: action: *GOTO THERE\n"
      "5.DAT:4: goto: on at 5.DAT:8\n"
      "== 5.DAT: room rules for \"LOOP\" at Monday, 12:00 Am\n"
      "5.DAT:2: rule tested: ?OWL \"GO\"\n"
      "5.DAT:2: token failed: OWL \"GO\" (the typed line is \"LOOP\")\n"
      "5.DAT:6: rule tested: ?OWL \"LOOP\"\n"
      "5.DAT:6: fired\n";
  // Each round takes the GOTO line and searches the table's nine entries:
  // the last 100 steps pay for seven rounds and the line of an eighth.
  for (int round = 0; round < 7; ++round) {
    expected += "5.DAT:7: action: *GOTO LOOP LOOP:\n5.DAT:7: goto: on at 5.DAT:7\n";
  }
  expected += "5.DAT:7: action: *GOTO LOOP LOOP:\n5.DAT:8: stopped after " +
              std::to_string(w.engine.budget.steps) + " steps: the command's budget is spent\n";
  EXPECT_EQ(trace.text(), expected);
  EXPECT_EQ(w.console.warnings(),
            "5.DAT:1: line longer than 87 characters; it is read in pieces\n"
            "5.DAT:6: the rules were stopped here: the command took more than 10000000 steps\n");
}

TEST_F(TracedScan, SaysWhatTheWorldHoldsThatAFailedTokenTested) {
  FixtureWorld full(PlainFiles{{"Item.DAT",
                                "KEY \"A key.\" OK 1 28\n"
                                "LAMP \"A lamp.\" OK 4 USER\n"
                                "VASE \"A vase.\" SMASHED 3 27\n"},
                               {"Person.DAT", "OWL \"The owl\" ALIVE 1 *5:30:5\n"},
                               {"Puzzle.DAT", "DOOR\n"}});
  EngineInWorld e(full);
  load_items(e.engine, e.engine.items);
  load_persons(e.engine, e.engine.persons);
  load_puzzle_flags(e.engine);
  recompute_carried_weight(e.engine);
  GameState& s = e.engine.state;
  s.room = 27;
  s.alive = 1;
  s.day = 1;
  s.hour = 6;
  s.minute = 30;
  s.insanity = 2;
  e.engine.fired_rules = 3;
  TraceText text;
  RuleTrace explains(e.engine, text);
  explains.evaluation_began(e.engine.room_script, "OPEN DOOR");
  const std::pair<const char*, const char*> cases[] = {
      {"TIL KEY USER", "KEY is at 28"},
      {"NIL LAMP USER", "LAMP is carried"},
      {"TIL KEYS ROOM", "no item is named KEYS"},
      {"TIS VASE", "VASE is not OK"},
      {"TIS KEY", "KEY is OK"},
      {"TPL OWL ROOM", "OWL is at 0"},
      {"NTS OWL", "OWL is alive"},
      {"TTS CAT", "no person is named CAT"},
      {"TPS DOOR 1", "DOOR is 0"},
      {"NPS GATE 0", "no flag is named GATE"},
      {"TUL 3", "the player is at 27"},
      {"ETD 0", "the day is 1"},
      {"LTH 7", "the hour is 6"},
      {"GTM 45", "the minute is 30"},
      {"ETI 0", "the insanity is 2"},
      {"NOT", "the count of fired rules is 3"},
      {"UID", "the player is alive"},
      {"TFD", "TFD never holds"},
      {"OWL \"OPEN\"", "the typed line is \"OPEN DOOR\""},
      {"EWL 60", "the free weight is 46"},
      {"EWL VASE", "VASE weighs 3; the free weight is 46"},
      {"TILNIL KEY USER", "KEY is at 28; KEY is at 28"},
      {"OPEN", "no condition code in OPEN"},
  };
  for (const auto& [token, explained] : cases) EXPECT_EQ(explains.explain_token(token), explained);
}

}  // namespace
}  // namespace kadrune::testing
