// The condition lines of a script table, gathered for the scan: where each
// lies and, for a rule that can only fire on a typed line that equals, holds
// or lacks a phrase, that phrase. With it the scan passes in one stride over
// the lines it would only take and the rules it would only test and find
// failing, and takes for them exactly the steps of the budget they would
// have taken one by one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "script/conditions.h"

namespace kadrune {

struct ScriptTable;

class RuleIndex {
 public:
  struct Condition {
    std::int16_t line = 0;
    // None: the rule is tested as the scan comes to it.
    PhraseTest test = PhraseTest::None;
    std::string_view phrase;
  };

  // Brings the index up to date with the table's first count lines: worked
  // out again only when a line or the count has changed since.
  void refresh(const ScriptTable& table, std::int16_t count);

  // The first condition line at or after line, as a place in conditions();
  // conditions().size() when there is none.
  std::size_t first_at_or_after(std::int16_t line) const {
    return first_[static_cast<std::size_t>(line)];
  }
  const std::vector<Condition>& conditions() const { return conditions_; }

  // True when the rule whose condition line this is cannot fire on typed:
  // its first token's phrase test fails, and the test ends the line.
  static bool surely_fails(const Condition& condition, std::string_view typed) {
    switch (condition.test) {
      case PhraseTest::None:
        return false;
      case PhraseTest::Equals:
        return typed != condition.phrase;
      case PhraseTest::Contains:
        return typed.find(condition.phrase) == std::string_view::npos;
      case PhraseTest::Lacks:
        return typed.find(condition.phrase) != std::string_view::npos;
    }
    return false;
  }

 private:
  const ScriptTable* table_ = nullptr;
  std::uint64_t revision_ = 0;
  std::int16_t count_ = -1;
  std::vector<Condition> conditions_;
  std::vector<std::uint16_t> first_;  // for every line and one past the last
};

}  // namespace kadrune
