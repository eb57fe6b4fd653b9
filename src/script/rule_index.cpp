#include "script/rule_index.h"

#include <optional>

#include "script/script_table.h"

namespace kadrune {

namespace {

// The phrase test a rule can be passed over by: that of the first token of
// its condition line, when that token has no other code. The line after the
// condition line must not hold ELSE in any case, for a failed rule whose
// next line holds it runs the alternative actions.
RuleIndex::Condition condition_at(const ScriptLine* lines, std::int16_t line, std::int16_t count) {
  RuleIndex::Condition condition{line, PhraseTest::None, {}};
  const ScriptLine& stored = lines[line];
  if (line + 1 >= count) return condition;
  const std::optional<ConditionToken> first = stored.first_condition_token();
  if (!first) return condition;
  const PhraseTest test = phrase_test_of(first->codes);
  if (test == PhraseTest::None) return condition;
  if (lines[line + 1].holds_else_in_any_case()) return condition;
  condition.test = test;
  condition.phrase = stored.token_phrase(*first);
  condition.bytes = RuleIndex::bytes_in(condition.phrase);
  if (test != PhraseTest::Lacks) condition.failing_bytes = condition.bytes;
  return condition;
}

}  // namespace

bool RuleIndex::is_current_for(const ScriptTable& table, std::int16_t count) const {
  return table_ == &table && revision_ == table.lines.revision() && count_ == count;
}

void RuleIndex::taken_back_by(const ScriptTable& table, std::int16_t count) {
  table_ = &table;
  revision_ = table.lines.revision();
  count_ = count;
}

void RuleIndex::refresh(const ScriptTable& table, std::int16_t count) {
  if (table_ == &table && revision_ == table.lines.revision() && count_ == count) return;
  table_ = &table;
  revision_ = table.lines.revision();
  count_ = count;
  conditions_.clear();
  const std::size_t lines = count > 0 ? static_cast<std::size_t>(count) : 0;
  // Every entry is written below: only a longer table than the last needs
  // room made.
  first_.resize(lines + 1);
  const ScriptLine* line = table.lines.begin();
  std::uint16_t* first = first_.data();
  std::uint16_t found = 0;
  for (std::size_t i = 0; i < lines; ++i) {
    // Each line's entry is the first condition at or after it.
    first[i] = found;
    if (!line[i].is_condition()) continue;
    // The condition before goes on at this one, or past it when this line
    // is the one that rule uses up.
    if (found > 0) {
      Condition& before = conditions_.back();
      const bool used_up = static_cast<std::size_t>(before.line) + 1 == i;
      before.next = static_cast<std::uint16_t>(used_up ? found + 1 : found);
    }
    conditions_.push_back(condition_at(line, static_cast<std::int16_t>(i), count));
    ++found;
  }
  first[lines] = found;
  if (found > 0) conditions_.back().next = found;
}

}  // namespace kadrune
