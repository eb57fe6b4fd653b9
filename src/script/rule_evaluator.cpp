#include "script/rule_evaluator.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "datafiles/data_file.h"
#include "engine.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

// A GOTO whose label leads back into its own block loops for ever. This is
// 250 passes over a full table: no script that ends takes anywhere near as
// many lines in one evaluation.
constexpr long MAX_LINES_TAKEN = 100000;

struct EndlessLoop {};

enum class BlockEnd { Ended, Deleted };

// One evaluation of one table.
struct Scan {
  Engine& engine;
  const ScriptTable& table;
  std::string_view typed;
  const std::int16_t line_count = table.count;
  long taken = 0;
};

// A GOTO may put the cursor anywhere; only a cursor inside the table reads.
bool cursor_in_table(const Scan& scan) {
  return scan.engine.line_cursor >= 0 && scan.engine.line_cursor < scan.line_count;
}

// True when the line just taken was the table's last.
bool took_last_line(const Scan& scan) { return scan.engine.line_cursor == scan.line_count; }

// The endless-loop stop: every line taken counts, by the scan and by the
// action blocks alike.
void count_line_taken(Scan& scan) {
  if (++scan.taken > MAX_LINES_TAKEN) throw EndlessLoop{};
}

// Uses up the line at the cursor, which must be inside the table. Lines
// are read where they are stored; evaluation never changes them.
const ScriptLine& take_line(Scan& scan) {
  count_line_taken(scan);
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
  if (auto tokens = line.condition_tokens()) {
    // Cut out and searched for codes when the line was stored.
    for (const ConditionToken& token : *tokens) {
      condition_count = static_cast<std::int16_t>(condition_count + 1);
      FoundCodes found{line.token_text(token), token.code_word_length, token.codes,
                       line.token_phrase(token)};
      if (apply_found_condition_codes(scan.engine, found, scan.typed, satisfied)) {
        break;
      }
    }
  } else {
    std::string_view copy = line.condition_text();
    while (std::optional<std::string_view> token = next_condition_token(copy)) {
      condition_count = static_cast<std::int16_t>(condition_count + 1);
      if (apply_condition_codes(scan.engine, *token, scan.typed, satisfied)) break;
    }
  }
  return satisfied == condition_count;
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
    if (!runs_as_action(scan, *last)) break;
    if (run_action(scan.engine, last->text().substr(1)) == 1) return BlockEnd::Deleted;
  }
  return BlockEnd::Ended;
}

// A fired rule's block that ends on a line holding ELSE (as stored, so in
// capitals) uses up exactly one more line: the first alternative action.
void use_up_first_alternative(Scan& scan, const ScriptLine* last) {
  if (last && last->holds_else() && cursor_in_table(scan)) take_line(scan);
}

// The rule is counted as fired before any of its actions run.
BlockEnd fired_rule(Scan& scan) {
  scan.engine.fired_rules = static_cast<std::int16_t>(scan.engine.fired_rules + 1);
  const ScriptLine* last = nullptr;
  if (run_action_block(scan, last) == BlockEnd::Deleted) return BlockEnd::Deleted;
  use_up_first_alternative(scan, last);
  return BlockEnd::Ended;
}

// A failed rule uses up exactly one line; when it holds ELSE in any case,
// the alternative actions after it run.
BlockEnd failed_rule(Scan& scan) {
  if (!cursor_in_table(scan) || !take_line(scan).holds_else_in_any_case()) return BlockEnd::Ended;
  const ScriptLine* last = nullptr;  // nothing follows the alternative actions
  return run_action_block(scan, last);
}

void scan_rules(Scan& scan) {
  scan.engine.line_cursor = 0;
  while (cursor_in_table(scan)) {
    // The line's upper-case copy, cut at its line end, was made when the
    // line was stored.
    const ScriptLine& line = take_line(scan);
    if (took_last_line(scan)) return;  // the last line is never a condition line
    if (!line.is_condition()) continue;
    bool fired = condition_line_holds(scan, line);
    if ((fired ? fired_rule(scan) : failed_rule(scan)) == BlockEnd::Deleted) return;
  }
}

}  // namespace

void evaluate_rules(Engine& engine, std::string_view typed, int which) {
  const ScriptTable& table = which == ROOM_SCRIPT ? engine.room_script : engine.general_script;
  Scan scan{engine, table, typed};
  try {
    scan_rules(scan);
  } catch (const EndlessLoop&) {
    engine.console.warn("kadrune: rule evaluation stopped after " +
                        std::to_string(MAX_LINES_TAKEN) +
                        " script lines: a GOTO loop never ends\n");
  }
}

}  // namespace kadrune
