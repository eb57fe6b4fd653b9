// The rule scan: which lines a rule takes, when it fires, where ELSE counts.
#include "script/rule_evaluator.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

class RuleScan : public ::testing::Test {
 protected:
  RuleScan()
      : world(PlainFiles{{"Item.DAT", "KEY \"A key.\" OK 1 9\n"}, {"Puzzle.DAT", "SHEDOPEN\n"}}),
        w(world) {
    load_items(w.engine, w.engine.items);
    load_puzzle_flags(w.engine);
  }
  // Evaluates the room table with the typed line; what it printed.
  std::string run(const std::vector<std::string>& lines, std::string_view typed) {
    set_script(w.engine.room_script, lines);
    evaluate_rules(w.engine, typed, ROOM_SCRIPT);
    return take_output(w.console, seen);
  }
  int flag() const { return w.engine.puzzles.records[0].value; }
  void carry_key(bool carried) { w.engine.items.records[0].location = carried ? 1000 : 9; }

  FixtureWorld world;
  EngineInWorld w;
  std::size_t seen = 0;
};

const std::vector<std::string> SHED = {
    "SHED RULES",
    "?CPI \"OPEN SHED\"?TIL KEY USER",
    "*PRI \"The key turns and the door swings open.\"",
    "*SET SHEDOPEN 1",
    ".",
    "?CPI \"OPEN SHED\"?NOT",
    "*PRI \"The door is locked.\"",
    ".",
    "?ALT",
    "*INIT",
    ".",
};

TEST_F(RuleScan, ShedWithTheKey) {
  carry_key(true);
  EXPECT_EQ(run(SHED, "OPEN SHED"), "The key turns and the door swings open.\n");
  EXPECT_EQ(flag(), 1);
  EXPECT_EQ(w.engine.fired_rules, 0);  // the ALT rule's INIT
}

TEST_F(RuleScan, ShedWithoutTheKey) {
  carry_key(false);
  // Line 1 fails and uses up line 2; the SET of line 3 is passed over.
  EXPECT_EQ(run(SHED, "OPEN SHED"), "The door is locked.\n");
  EXPECT_EQ(flag(), 0);
  EXPECT_EQ(w.engine.fired_rules, 0);
}

TEST_F(RuleScan, ShedWithLook) {
  EXPECT_EQ(run(SHED, "LOOK"), "");
  EXPECT_EQ(w.engine.fired_rules, 0);
  // Without the INIT rule the counter keeps the fired ALT rule.
  EXPECT_EQ(run({"?ALT", ".", "END"}, "LOOK"), "");
  EXPECT_EQ(w.engine.fired_rules, 1);
}

// A table put in place of another of as many lines, made by as many
// changes, is scanned as its own lines say: what was worked out from the old
// lines is not used for the new.
TEST_F(RuleScan, ATableAssignedOverAnotherIsScannedAsItsOwn) {
  ScriptTable shed;
  ScriptTable wave;
  set_script(shed, {"ROOM", "?CPI \"OPEN SHED\"", "*PRI \"Shed.\"", "."});
  set_script(wave, {"ROOM", "?CPI \"WAVE\"", "*PRI \"Wave.\"", "."});
  ASSERT_EQ(shed.lines.revision(), wave.lines.revision());
  w.engine.room_script = shed;
  evaluate_rules(w.engine, "OPEN SHED", ROOM_SCRIPT);
  EXPECT_EQ(take_output(w.console, seen), "Shed.\n");
  w.engine.room_script = wave;
  evaluate_rules(w.engine, "WAVE", ROOM_SCRIPT);
  EXPECT_EQ(take_output(w.console, seen), "Wave.\n");
}

TEST_F(RuleScan, ElsePlacement) {
  const std::vector<std::string> shut = {"?TPS SHEDOPEN 1",
                                         "ELSE",
                                         "*PRI \"The shed is shut.\"",
                                         ".",
                                         "?ALT",
                                         "*PRI \"After.\"",
                                         ".",
                                         "END"};
  w.engine.puzzles.records[0].value = 1;
  // Fires: the block takes ELSE, which uses up the alternative action.
  EXPECT_EQ(run(shut, ""), "After.\n");
  w.engine.puzzles.records[0].value = 0;
  EXPECT_EQ(run(shut, ""), "The shed is shut.\nAfter.\n");

  const std::vector<std::string> between = {
      "?TPS SHEDOPEN 1", "*PRI \"First.\"", "ELSE", "*PRI \"Second.\"", ".", "END"};
  EXPECT_EQ(run(between, ""), "");
  w.engine.puzzles.records[0].value = 1;
  EXPECT_EQ(run(between, ""), "First.\n");
}

TEST_F(RuleScan, ElseCaseAfterFiredAndFailedRules) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int counter;
    const char* printed;
  };
  const Case cases[] = {
      {"lower-case else ends a fired block without using up a line",
       {"?ALT", "*PRI \"a\"", "else", "?ALT", "*PRI \"b\"", ".", "END"},
       0,
       "a\nb\n"},
      {"a failed rule's next line holding else in any case opens the block",
       {"?NOT", "*PRI \"Nothing else\"", "*PRI \"runs\"", ".", "END"},
       1,
       "runs\n"},
      {"a label holding ELSE uses up the next condition line",
       {"?ALT", "*PRI \"a\"", "ELSEWHERE:", "?ALT", "*PRI \"b\"", ".", "END"},
       0,
       "a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.engine.fired_rules = static_cast<std::int16_t>(c.counter);
    EXPECT_EQ(run(c.lines, ""), c.printed);
  }
}

TEST_F(RuleScan, TokensAndCounts) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    const char* printed;
  };
  const Case cases[] = {
      {"text before the first '?' is ignored", {"label: ?ALT", "*PRI \"x\"", ".", "END"}, "x\n"},
      {"condition lines are upper-cased", {"?alt", "*PRI \"x\"", ".", "END"}, "x\n"},
      {"XALTX is ALT", {"?XALTX", "*PRI \"x\"", ".", "END"}, "x\n"},
      {"two codes that both hold count twice and the rule fails",
       {"?ALTNOT", "*PRI \"x\"", ".", "END"},
       ""},
      {"trailing spaces leave the token", {"?TIS KEY ?ALT", "*PRI \"x\"", ".", "END"}, "x\n"},
      {"a space after '?' gives an empty code word", {"? ALT", "*PRI \"x\"", ".", "END"}, ""},
      {"a '?' at the end gives an empty token", {"?ALT?", "*PRI \"x\"", ".", "END"}, ""},
      {"a code word without a code never holds and does not end the line",
       {"?FOO?TFD", "*PRI \"x\"", ".", "END"},
       "Yah, right.\n"},
      {"the last line is never a condition line", {"?ALT", "*PRI \"x\""}, ""},
      {"the last line is never run", {".", "?ALT", "*PRI \"x\"", "*PRI \"y\""}, "x\n"},
      {"an action line with '?' reached by the scan is a condition line",
       {"?FOO", "*PRI \"a\"", "*PRI \"b?ALT\"", "*PRI \"c\"", ".", "END"},
       "c\n"},
      {"rules fire one after another",
       {"?ALT", "*PRI \"a\"", ".", "?ALT", "*PRI \"b\"", ".", "E"},
       "a\nb\n"},
      {"a condition line right after a fired block is used up",
       {"?ALT", "*PRI \"a\"", "?ALT", "*PRI \"b\"", ".", "END"},
       "a\n"},
      {"DEL stops the table",
       {"?ALT", "*DEL", "*PRI \"a\"", ".", "?ALT", "*PRI \"b\"", ".", "E"},
       ""},
      {"an empty table does nothing", {}, ""},
      {"a table of one line does nothing", {"?ALT"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.engine.fired_rules = 0;
    carry_key(false);
    w.engine.items.records[0].status = 1;
    EXPECT_EQ(run(c.lines, ""), c.printed);
  }
}

TEST_F(RuleScan, FiredRuleCounterSpansTablesAndIsResetOnlyByInit) {
  set_script(w.engine.room_script, {"?ALT", ".", "END"});
  set_script(w.engine.general_script, {"?NOT", "*PRI \"fallback\"", ".", "END"});
  evaluate_rules(w.engine, "", ROOM_SCRIPT);
  evaluate_rules(w.engine, "", GENERAL_SCRIPT);
  EXPECT_EQ(take_output(w.console, seen), "");
  EXPECT_EQ(w.engine.fired_rules, 1);
  set_script(w.engine.room_script, {"?ALT", "*INIT", ".", "END"});
  evaluate_rules(w.engine, "", ROOM_SCRIPT);
  evaluate_rules(w.engine, "", GENERAL_SCRIPT);
  EXPECT_EQ(take_output(w.console, seen), "fallback\n");
}

TEST_F(RuleScan, DelStopsTheTableFromEitherBlock) {
  // The rule counts as fired before its actions run, DEL among them.
  EXPECT_EQ(run({"?ALT", "*DEL", "*PRI \"a\"", ".", "END"}, ""), "");
  EXPECT_EQ(w.engine.fired_rules, 1);
  EXPECT_EQ(run({"?NOT", "ELSE", "*DEL", "*PRI \"a\"", ".", "?ALT", "*PRI \"b\"", ".", "END"}, ""),
            "");
  EXPECT_EQ(w.engine.fired_rules, 1);
}

TEST_F(RuleScan, GotoAcrossTables) {
  // The label stands on line 2 of the room table and line 4 of the general
  // table: the general one wins, and its index is applied to the room table.
  set_script(w.engine.general_script, {"a", "b", "c", "d", "there:", "END"});
  EXPECT_EQ(
      run({"?ALT", "*GOTO there", "there:", "*PRI \"skipped\"", "*PRI \"seen\"", ".", "END"}, ""),
      "seen\n");
  // Without the general label, the block goes on by taking the label line,
  // which ends it; the scan resumes after it.
  set_script(w.engine.general_script, {"END"});
  EXPECT_EQ(run({"?ALT", "*GOTO there", "*PRI \"skipped\"", "there:", "*PRI \"after\"", "?ALT",
                 "*PRI \"next\"", ".", "END"},
                ""),
            "next\n");
  // A label index beyond the table ends the block and the scan.
  set_script(w.engine.general_script, std::vector<std::string>(30, "x"));
  w.engine.general_script.lines[25] = "far:\n";
  EXPECT_EQ(
      run({"?ALT", "*GOTO far", "*PRI \"skipped\"", ".", "?ALT", "*PRI \"never\"", ".", "E"}, ""),
      "");
}

// The turn's budget with all but its last 100,000 steps spent, so that a
// loop it stops is stopped soon and where the figures below say.
void leave_last_steps(Engine& engine) {
  engine.start_command();
  engine.budget.steps = CommandBudget::STEPS - 100000;
}

TEST_F(RuleScan, EndlessGotoLoopIsStopped) {
  // The general label's index is the GOTO line itself in the room table.
  w.engine.room_file_name = "27.DAT";
  leave_last_steps(w.engine);
  set_script(w.engine.general_script, {"a", "loop:", "END"});
  EXPECT_EQ(run({"?ALT", "*GOTO loop", "loop:", ".", "?ALT", "*PRI \"never\"", ".", "END"}, ""),
            "");
  EXPECT_EQ(w.console.warnings(),
            "27.DAT:1: the rules were stopped here: the command took more than 10000000 steps\n");
  // The rest of the command's rules do nothing; the next command's do.
  EXPECT_EQ(run({"?ALT", "*PRI \"later\"", ".", "END"}, ""), "");
  w.engine.start_command();
  EXPECT_EQ(run({"?ALT", "*PRI \"later\"", ".", "END"}, ""), "later\n");
}

TEST_F(RuleScan, EndlessLoopStopsWhenItsStepsRunOut) {
  // Each round takes fourteen steps: the label line; the condition line, its
  // condition and ALT; the PRI line and PRI; the GOTO line and GOTO with its
  // search of the six lines. PRI's 7143rd run is step 99994 of the last
  // 100,000; the 7143rd GOTO
  // cannot be paid for, and the line after it is not taken.
  w.engine.room_file_name = "27.DAT";
  leave_last_steps(w.engine);
  const std::string printed = run({"top:", "?ALT", "*PRI \"x\"", "*GOTO top", ".", "END"}, "");
  std::string expected;
  for (int i = 0; i < 7143; ++i) expected += "x\n";
  EXPECT_EQ(printed, expected);
  EXPECT_EQ(w.engine.fired_rules, 7143);
  EXPECT_EQ(w.console.warnings(),
            "27.DAT:2: the rules were stopped here: the command took more than 10000000 steps\n");
}

// A watcher of every line makes the scan take each line one by one: with
// nobody watching it passes over lines and failing rules in strides.
struct EveryLine : RuleObserver {};

struct ScanResult {
  std::string output, warnings;
  std::int16_t fired_rules, line_cursor, flag;
  long steps;
  bool stopped;
  bool operator==(const ScanResult&) const = default;
};

ScanResult scan_of(const FixtureWorld& world, const std::vector<std::string>& lines,
                   std::string_view typed, bool watched) {
  EngineInWorld w(world);
  load_items(w.engine, w.engine.items);
  load_puzzle_flags(w.engine);
  w.engine.room_file_name = "27.DAT";
  EveryLine watcher;
  if (watched) w.engine.rule_observer = &watcher;
  set_script(w.engine.general_script, {"a", "loop:", "END"});
  set_script(w.engine.room_script, lines);
  w.engine.start_command();
  evaluate_rules(w.engine, typed, ROOM_SCRIPT);
  std::size_t seen = 0;
  return {take_output(w.console, seen),
          w.console.warnings(),
          w.engine.fired_rules,
          w.engine.line_cursor,
          w.engine.puzzles.records[0].value,
          w.engine.budget.steps,
          w.engine.budget.stopped};
}

TEST(RuleStrides, TakeExactlyWhatTheLineByLineScanTakes) {
  FixtureWorld world(
      PlainFiles{{"Item.DAT", "KEY \"A key.\" OK 1 9\n"}, {"Puzzle.DAT", "SHEDOPEN\n"}});
  std::vector<std::string> failing;  // rules that fail on their phrase, and their actions
  for (int i = 0; i < 40; ++i) {
    failing.push_back("Rule " + std::to_string(i) + " ?OWL \"WORD " + std::to_string(i) + "\"");
    failing.push_back("*PRI \"no\"");
    failing.push_back("*SET SHEDOPEN " + std::to_string(i));
    failing.push_back(".");
  }
  auto with = [&](std::vector<std::string> before, std::vector<std::string> after) {
    before.insert(before.end(), failing.begin(), failing.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
  };
  const std::vector<std::vector<std::string>> tables = {
      with({"RULES"}, {"?ALT", "*PRI \"end\"", ".", "END"}),
      // ELSE in any case after a failed rule runs the alternatives.
      with({"?OWL \"NORTH\"", "*PRI \"n\" else", "*PRI \"alt\"", "."}, {"END"}),
      with({"?CPI \"NOR\"", "*PRI \"Else\"", "*PRI \"alt\"", "."}, {"?OWL \"X\""}),
      // Condition lines one after another, and one as the last line.
      with({"?OWL \"A\"", "?OWL \"B\"", "?OWL \"C\"", "*PRI \"c\""}, {"?OWL \"WORD 3\""}),
      // Tokens of several codes, NCP, the empty phrase, a long token list.
      with({"?OWLCPI \"A\"", "*PRI \"two codes\"", ".", "?NCP \"WORD\"", "*PRI \"ncp\"", ".",
            "?CPI \"\"", "*PRI \"empty\"", ".", "?OWL \"A\"?ALT?ALT?ALT?ALT?ALT", "*PRI \"six\"",
            "."},
           {"END"}),
      // A GOTO into the middle, and a loop the budget stops among strides.
      with({"?OWL \"JUMP\"", "*GOTO mid", "."}, {"mid:", "?ALT", "*PRI \"mid\"", ".", "END"}),
      with({"loop:", "?ALT", "*PRI \"x\"", "."}, {"?OWL \"LOOP\"", "*GOTO loop", ".", "END"}),
      {"?OWL \"A\"", "*PRI \"a\""},
      {"?OWL \"A\""},
      {},
  };
  const std::string_view typed[] = {"",        "A",    "B",    "NORTH", "WORD 3",
                                    "WORD 39", "JUMP", "LOOP", "WORD",  "NOR"};
  for (std::size_t t = 0; t < tables.size(); ++t) {
    for (std::string_view line : typed) {
      SCOPED_TRACE("table " + std::to_string(t) + ", typed \"" + std::string(line) + "\"");
      ScanResult strides = scan_of(world, tables[t], line, false);
      ScanResult by_line = scan_of(world, tables[t], line, true);
      EXPECT_EQ(strides.output, by_line.output);
      EXPECT_EQ(strides.warnings, by_line.warnings);
      EXPECT_TRUE(strides == by_line)
          << "steps " << strides.steps << " / " << by_line.steps << ", cursor "
          << strides.line_cursor << " / " << by_line.line_cursor;
    }
  }
}

}  // namespace
}  // namespace kadrune::testing
