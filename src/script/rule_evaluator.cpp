#include "script/rule_evaluator.h"

#include "engine.h"

namespace kadrune {

// The rule scan is not in the engine yet: no rule ever fires.
void evaluate_rules(Engine& engine, std::string_view, int) {
  engine.line_cursor = 0;
}

}  // namespace kadrune
