#include "script/rule_evaluator.h"

#include <string>

#include "datafiles/data_file.h"
#include "engine.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

void trim_trailing_spaces(std::string& text) {
  std::size_t end = text.find_last_not_of(' ');
  text.resize(end == std::string::npos ? 0 : end + 1);
}

// A GOTO whose label leads back into its own block loops for ever. This is
// 250 passes over a full table: no script that ends takes anywhere near as
// many lines in one evaluation.
constexpr long MAX_LINES_TAKEN = 100000;

struct EndlessLoop {};

enum class BlockEnd { Ended, Deleted };

// Takes one line without doing anything with it.
std::string take_line(Engine& engine, const ScriptTable& table, long& taken) {
  if (++taken > MAX_LINES_TAKEN) throw EndlessLoop{};
  std::string line = table.lines[static_cast<std::size_t>(engine.line_cursor)];
  engine.line_cursor = static_cast<std::int16_t>(engine.line_cursor + 1);
  return line;
}

// Runs action lines from line_cursor on. The block ends at the first line
// that is not an action line, or at the table's last line, which is taken
// but never run; `last` is the last line taken.
BlockEnd run_action_block(Engine& engine, const ScriptTable& table, std::string& last,
                          long& taken) {
  const std::int16_t n = table.count;
  while (engine.line_cursor >= 0 && engine.line_cursor < n) {
    const std::string line = take_line(engine, table, taken);
    last = line;
    if (engine.line_cursor < n && !line.empty() && line[0] == '*') {
      std::string text = line.substr(1);
      if (run_action(engine, text) == 1) return BlockEnd::Deleted;
    } else {
      break;
    }
  }
  return BlockEnd::Ended;
}

void scan_rules(Engine& engine, std::string_view typed, int which) {
  long taken = 0;
  const ScriptTable& table = which == ROOM_SCRIPT ? engine.room_script : engine.general_script;
  const std::int16_t n = table.count;
  engine.line_cursor = 0;
  std::int16_t condition_count = 0;
  std::int16_t satisfied = 0;

  // A GOTO may put the cursor anywhere; only a cursor inside the table reads.
  while (engine.line_cursor >= 0 && engine.line_cursor < n) {
    std::string copy = upper_cased(take_line(engine, table, taken));
    cut_line_end(copy);
    if (engine.line_cursor == n) return;  // the last line is never a condition line
    if (copy.find('?') == std::string::npos) continue;

    while (copy.find('?') != std::string::npos) {
      condition_count = static_cast<std::int16_t>(condition_count + 1);
      copy.erase(0, copy.find('?') + 1);
      std::string token = copy.substr(0, copy.find('?'));
      trim_trailing_spaces(token);
      if (apply_condition_codes(engine, token, typed, satisfied)) copy.clear();
    }

    bool fired = satisfied == condition_count;
    condition_count = 0;
    satisfied = 0;
    std::string last;
    if (fired) {
      engine.fired_rules = static_cast<std::int16_t>(engine.fired_rules + 1);
      if (run_action_block(engine, table, last, taken) == BlockEnd::Deleted) return;
      // ELSE closing a fired rule's block (as stored, so in capitals) uses
      // up exactly one more line: the first alternative action.
      if (last.find("ELSE") != std::string::npos && engine.line_cursor >= 0 &&
          engine.line_cursor < n) {
        take_line(engine, table, taken);
      }
    } else {
      // A failed rule uses up exactly one line; when it holds ELSE in any
      // case, the alternative actions after it run.
      std::string next = engine.line_cursor < n ? take_line(engine, table, taken) : std::string();
      if (upper_cased(next).find("ELSE") != std::string::npos &&
          run_action_block(engine, table, last, taken) == BlockEnd::Deleted) {
        return;
      }
    }
  }
}

}  // namespace

void evaluate_rules(Engine& engine, std::string_view typed, int which) {
  try {
    scan_rules(engine, typed, which);
  } catch (const EndlessLoop&) {
    engine.console.warn("kadrune: rule evaluation stopped after " +
                        std::to_string(MAX_LINES_TAKEN) +
                        " script lines: a GOTO loop never ends\n");
  }
}

}  // namespace kadrune
