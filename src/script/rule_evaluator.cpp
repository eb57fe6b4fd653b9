#include "script/rule_evaluator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/data_file.h"
#include "engine.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "script/rule_index.h"
#include "script/search_steps.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

// The command's budget is spent (see CommandBudget): the scan stops.
struct BudgetSpent {};

enum class BlockEnd { Ended, Deleted };

// One evaluation of one table.
struct Scan {
  Engine& engine;
  const ScriptTable& table;
  std::string_view typed;
  const std::int16_t line_count = table.count;
  // The table's condition lines, when the scan may pass over lines in
  // strides (nobody watches it line by line); null otherwise.
  const RuleIndex* index = nullptr;
  const RuleIndex::Typed typed_phrases{typed};
  // The condition line of the rule being run, or the line being passed
  // over: where the author is told the scan stopped.
  std::int16_t rule_at = 0;
};

// A GOTO may put the cursor anywhere; only a cursor inside the table reads.
bool cursor_in_table(const Scan& scan) {
  return scan.engine.line_cursor >= 0 && scan.engine.line_cursor < scan.line_count;
}

// True when the line just taken was the table's last.
bool took_last_line(const Scan& scan) { return scan.engine.line_cursor == scan.line_count; }

// Every line taken and every condition tested is a step of the command's
// budget; so are the steps its actions took, and the bytes they printed.
void take_steps(Scan& scan, long steps) {
  if (!scan.engine.budget.take(steps)) throw BudgetSpent{};
}

// The index of the line taken last.
std::int16_t index_taken(const Scan& scan) {
  return static_cast<std::int16_t>(scan.engine.line_cursor - 1);
}

// Tells the watcher, if the engine has one, of an event in this scan's table.
template <typename Event, typename... Args>
void tell(const Scan& scan, Event event, const Args&... args) {
  if (RuleObserver* observer = scan.engine.rule_observer) (observer->*event)(scan.table, args...);
}

// Uses up the line at the cursor, which must be inside the table. Lines
// are read where they are stored; evaluation never changes them.
const ScriptLine& take_line(Scan& scan) {
  take_steps(scan, CommandBudget::LINE_STEPS);
  Engine& engine = scan.engine;
  const ScriptLine& line = scan.table.lines[static_cast<std::size_t>(engine.line_cursor)];
  engine.line_cursor = static_cast<std::int16_t>(engine.line_cursor + 1);
  return line;
}

// Tests the condition tokens of a condition line's upper-case copy, each the
// text after a '?' up to the next one. The rule fires only when exactly as
// many conditions held as there were tokens; a test that fails and ends the
// line leaves the tokens after it untested and uncounted.
bool condition_line_holds(Scan& scan, const ScriptLine& line) {
  std::int16_t condition_count = 0;
  std::int16_t satisfied = 0;
  // One condition token: a step of the budget, counted, tested; the watcher
  // is told when it did not hold exactly once. True when it ends the line.
  auto test_token = [&](const FoundCodes& found) {
    take_steps(scan, CommandBudget::TOKEN_STEPS);
    condition_count = static_cast<std::int16_t>(condition_count + 1);
    const std::int16_t before = satisfied;
    bool ends_line = apply_found_condition_codes(scan.engine, found, scan.typed, satisfied);
    if (satisfied - before != 1) {
      tell(scan, &RuleObserver::token_failed, index_taken(scan), found.token, satisfied - before);
    }
    return ends_line;
  };
  if (auto tokens = line.condition_tokens()) {
    // Cut out and searched for codes when the line was stored.
    for (const ConditionToken& token : *tokens) {
      if (test_token(FoundCodes{line.token_text(token), token.code_word_length, token.codes,
                                line.token_phrase(token)})) {
        break;
      }
    }
  } else {
    std::string_view copy = line.condition_text();
    while (std::optional<std::string_view> token = next_condition_token(copy)) {
      if (test_token(find_condition_codes(*token))) break;
    }
  }
  take_steps(scan, 0);  // a test the budget could not pay for fires no rule
  return satisfied == condition_count;
}

// The line at index fired: the watcher, if the engine has one, is told.
void tell_observer(const Scan& scan, std::int16_t index) {
  if (scan.engine.rule_observer != nullptr)
    scan.engine.rule_observer->line_fired(scan.table, index);
}

// The table's last line is never run, whatever it holds.
bool runs_as_action(const Scan& scan, const ScriptLine& line) {
  return !took_last_line(scan) && line.is_action();
}

// Runs action lines, as stored, from the cursor on. A GOTO moves the cursor
// and the block goes on from there. The block ends by using up the first
// line that does not run, which is then `last`, or when the cursor leaves
// the table.
BlockEnd run_action_block(Scan& scan, const ScriptLine*& last) {
  while (cursor_in_table(scan)) {
    last = &take_line(scan);
    if (!runs_as_action(scan, *last)) {
      tell(scan, &RuleObserver::line_used_up, index_taken(scan));
      break;
    }
    const std::int16_t index = index_taken(scan);
    tell_observer(scan, index);
    tell(scan, &RuleObserver::action_run, index);
    if (run_action(scan.engine, last->text().substr(1)) == 1) return BlockEnd::Deleted;
    if (scan.engine.line_cursor != index + 1) {
      tell(scan, &RuleObserver::jumped, index, scan.engine.line_cursor);
    }
  }
  return BlockEnd::Ended;
}

// A fired rule's block that ends on a line holding ELSE (as stored, so in
// capitals) uses up exactly one more line: the first alternative action.
void use_up_first_alternative(Scan& scan, const ScriptLine* last) {
  if (last && last->holds_else() && cursor_in_table(scan)) {
    take_line(scan);
    tell(scan, &RuleObserver::line_used_up, index_taken(scan));
  }
}

// The rule is counted as fired before any of its actions run.
BlockEnd fired_rule(Scan& scan) {
  scan.engine.fired_rules = static_cast<std::int16_t>(scan.engine.fired_rules + 1);
  tell_observer(scan,
                static_cast<std::int16_t>(scan.engine.line_cursor - 1));  // the condition line
  tell(scan, &RuleObserver::rule_fired, index_taken(scan));
  const ScriptLine* last = nullptr;
  if (run_action_block(scan, last) == BlockEnd::Deleted) return BlockEnd::Deleted;
  use_up_first_alternative(scan, last);
  return BlockEnd::Ended;
}

// A failed rule uses up exactly one line; when it holds ELSE in any case,
// the alternative actions after it run.
BlockEnd failed_rule(Scan& scan) {
  const std::int16_t after_condition = scan.engine.line_cursor;
  if (!cursor_in_table(scan)) return BlockEnd::Ended;
  bool holds_else = take_line(scan).holds_else_in_any_case();
  tell(scan, &RuleObserver::line_used_up, after_condition);
  if (!holds_else) return BlockEnd::Ended;
  tell(scan, &RuleObserver::else_taken, after_condition);
  const ScriptLine* last = nullptr;  // nothing follows the alternative actions
  return run_action_block(scan, last);
}

// From the cursor, passes over the lines the scan would only take and the
// rules it would test and find failing on their first token's phrase,
// using up the line after each as a failed rule does, and takes for them
// the steps taking them one by one would take. It stops at the next rule
// that must be tested, with the cursor on its condition line, or where the
// budget could not pay for the next stride: from there the lines are taken
// one by one, and the budget runs out just where it would have. True when
// that took the scan to the end of the table.
bool pass_over_failing_rules(Scan& scan) {
  CommandBudget& budget = scan.engine.budget;
  if (budget.spent()) return false;
  const RuleIndex& index = *scan.index;
  const RuleIndex::Condition* const conditions = index.conditions().data();
  const std::size_t condition_count = index.conditions().size();
  const std::int16_t count = scan.line_count;
  const std::int16_t last_line = static_cast<std::int16_t>(count - 1);
  const long room = budget.limit - budget.steps;
  auto lines_steps = [](long lines) { return CommandBudget::LINE_STEPS * lines; };
  const long phrase_steps =
      CommandBudget::TOKEN_STEPS + search_steps(scan.engine, Searches::Nothing);
  long taken = 0;
  std::int16_t cursor = scan.engine.line_cursor;
  bool ended = false;
  for (std::size_t k = index.first_at_or_after(cursor);;) {
    // The last line is never a condition line: only lines to take remain.
    if (k == condition_count || conditions[k].line >= last_line) {
      if (taken + lines_steps(count - cursor) <= room) {
        taken += lines_steps(count - cursor);
        cursor = count;
        ended = true;
      }
      break;
    }
    const RuleIndex::Condition& rule = conditions[k];
    if (!RuleIndex::surely_fails(rule, scan.typed_phrases)) {
      if (taken + lines_steps(rule.line - cursor) <= room) {
        taken += lines_steps(rule.line - cursor);
        cursor = rule.line;
      }
      break;
    }
    // The lines up to the condition line, its token and its code, which
    // searches nothing, and the line after it that the failed rule uses up.
    const long steps =
        lines_steps(rule.line - cursor + 1) + phrase_steps + lines_steps(1);
    if (taken + steps > room) break;
    taken += steps;
    cursor = static_cast<std::int16_t>(rule.line + 2);
    if (cursor >= count) {
      ended = true;
      break;
    }
    // The next condition line at or after the cursor: the line used up may
    // have been one.
    k = rule.next;
  }
  budget.steps += taken;
  scan.engine.line_cursor = cursor;
  return ended;
}

void scan_rules(Scan& scan) {
  scan.engine.line_cursor = 0;
  while (cursor_in_table(scan)) {
    if (scan.index && pass_over_failing_rules(scan)) return;
    scan.rule_at = scan.engine.line_cursor;
    // The line's upper-case copy, cut at its line end, was made when the
    // line was stored.
    const ScriptLine& line = take_line(scan);
    if (took_last_line(scan)) return;  // the last line is never a condition line
    if (!line.is_condition()) continue;
    tell(scan, &RuleObserver::rule_tested, index_taken(scan));
    bool fired = condition_line_holds(scan, line);
    if ((fired ? fired_rule(scan) : failed_rule(scan)) == BlockEnd::Deleted) return;
  }
}

}  // namespace

void evaluate_rules(Engine& engine, std::string_view typed, RuleTable which) {
  const ScriptTable& table = which == ROOM_SCRIPT ? engine.room_script : engine.general_script;
  Scan scan{engine, table, typed};
  if (engine.rule_observer == nullptr || !engine.rule_observer->watches_every_line()) {
    RuleIndex& index = which == ROOM_SCRIPT ? engine.room_rules : engine.general_rules;
    index.refresh(table, scan.line_count);
    scan.index = &index;
  }
  CommandBudget& budget = engine.budget;
  // Once the budget is spent, no rule runs until the next command.
  if (budget.stopped || budget.spent()) {
    budget.stopped = true;
    return;
  }
  tell(scan, &RuleObserver::evaluation_began, typed);
  try {
    scan_rules(scan);
  } catch (const BudgetSpent&) {
  }
  if (budget.spent()) {
    budget.stopped = true;
    tell(scan, &RuleObserver::loop_stopped, engine.line_cursor, budget.steps);
    engine.warn(script_place(engine, table, scan.rule_at) +
                ": the rules were stopped here: the command " +
                (budget.printed > CommandBudget::OUTPUT_BYTES
                     ? "printed more than " + std::to_string(CommandBudget::OUTPUT_BYTES) + " bytes"
                     : "took more than " + std::to_string(budget.limit) + " steps") +
                "\n");
  }
  tell(scan, &RuleObserver::evaluation_ended);
}

}  // namespace kadrune
