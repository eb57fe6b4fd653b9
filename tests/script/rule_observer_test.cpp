// The watcher of rule evaluation: told of the condition line of every rule
// that fires and of every action line run, in the order they fire.
#include "script/rule_observer.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "script/rule_evaluator.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

struct Recorder : RuleObserver {
  std::vector<std::pair<const ScriptTable*, int>> fired;
  void line_fired(const ScriptTable& table, std::int16_t index) override {
    fired.emplace_back(&table, index);
  }
};

TEST(RuleObserver, ToldOfFiredConditionLinesAndActionLinesRun) {
  FixtureWorld world(PlainFiles{{"Puzzle.DAT", "DOOR\n"}});
  EngineInWorld w(world);
  load_puzzle_flags(w.engine);
  Recorder recorder;
  w.engine.rule_observer = &recorder;
  set_script(w.engine.room_script, {
                                       "?OWL \"OPEN\"",         // 0: fires
                                       "*SET DOOR 1",           // 1: runs
                                       ".",                     // 2
                                       "?OWL \"SHUT\"",         // 3: fails
                                       "*PRI \"Shut.\"",        // 4: used up
                                       ".",                     // 5
                                       "?TPS DOOR 0",           // 6: fails (DOOR is 1 by now)
                                       "ELSE",                  // 7
                                       "*PRI \"It is open.\"",  // 8: runs as the alternative
                                       ".",                     // 9
                                   });
  evaluate_rules(w.engine, "OPEN", ROOM_SCRIPT);
  const ScriptTable* room = &w.engine.room_script;
  std::vector<std::pair<const ScriptTable*, int>> expected = {{room, 0}, {room, 1}, {room, 8}};
  EXPECT_EQ(recorder.fired, expected);
}

TEST(RuleObserver, NoneByDefault) {
  FixtureWorld world(PlainFiles{});
  EngineInWorld w(world);
  EXPECT_EQ(w.engine.rule_observer, nullptr);
  set_script(w.engine.room_script, {"?ALT", "*PRI \"x\"", "."});
  evaluate_rules(w.engine, "", ROOM_SCRIPT);
  EXPECT_EQ(w.console.output(), "x\n");
}

}  // namespace
}  // namespace kadrune::testing
