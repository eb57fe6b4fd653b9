// A watcher of rule evaluation, told of every script line that fires: the
// condition line of a rule that fires, and each action line run from a
// script table. The game hangs none on its engine; tools do (the coverage of
// a walkthrough), so the evaluator only tests a pointer when nobody watches.
#pragma once

#include <cstdint>

namespace kadrune {

struct ScriptTable;

class RuleObserver {
 public:
  virtual ~RuleObserver() = default;
  // The line at index of the table fired; the table is the engine's
  // room_script or general_script, as loaded at that moment.
  virtual void line_fired(const ScriptTable& table, std::int16_t index) = 0;
};

}  // namespace kadrune
