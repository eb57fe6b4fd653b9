// The condition lines of a script table, gathered for the scan: where each
// lies and, for a rule that can only fire on a typed line that equals, holds
// or lacks a phrase, that phrase. With it the scan passes in one stride over
// the lines it would only take and the rules it would only test and find
// failing, and takes for them exactly the steps of the budget they would
// have taken one by one.
#pragma once

#include <array>
#include <cstddef>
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
    // The bytes the phrase holds (bytes_in), kept here so that most rules
    // are passed over without a look at their line.
    std::uint64_t bytes = 0;
    // Those bytes for a test that a phrase not in the typed line fails (an
    // equal or holding one), none for any other: the first look.
    std::uint64_t failing_bytes = 0;
    // Where in conditions() the scan goes on once this rule has failed:
    // the condition after it, or the one after that when the line this
    // rule uses up is the next condition line.
    std::uint16_t next = 0;
  };

  // The typed line as the phrases are compared with it.
  struct Typed {
    explicit Typed(std::string_view line) : text(line), bytes(bytes_in(line)) {}
    std::string_view text;
    std::uint64_t bytes;
  };

  // One bit for each byte value a text holds, values that differ by a
  // multiple of 64 sharing a bit: a text whose bits are not all among
  // another's cannot be equal to it or inside it.
  static std::uint64_t bytes_in(std::string_view text) {
    auto bit = [&](std::size_t at) { return BYTE_BITS[static_cast<unsigned char>(text[at])]; };
    // Two bytes a step, into two words: the steps do not wait on each other.
    std::uint64_t even = 0, odd = 0;
    std::size_t at = 0;
    for (; at + 2 <= text.size(); at += 2) {
      even |= bit(at);
      odd |= bit(at + 1);
    }
    if (at < text.size()) even |= bit(at);
    return even | odd;
  }

  // Brings the index up to date with the table's first count lines: worked
  // out again only when a line or the count has changed since.
  void refresh(const ScriptTable& table, std::int16_t count);
  // Whether the index is that of the table's first count lines as they
  // stand.
  bool is_current_for(const ScriptTable& table, std::int16_t count) const;
  // The table now holds, under a new revision, the very lines this index
  // was worked out from (traded back into it unchanged): the index is
  // taken as theirs.
  void taken_back_by(const ScriptTable& table, std::int16_t count);

  // The first condition line at or after line, as a place in conditions();
  // conditions().size() when there is none.
  std::size_t first_at_or_after(std::int16_t line) const {
    return first_[static_cast<std::size_t>(line)];
  }
  const std::vector<Condition>& conditions() const { return conditions_; }

  // True when the rule whose condition line this is cannot fire on typed:
  // its first token's phrase test fails, and the test ends the line. The
  // bytes of the phrase tell first, without a look at either text, that a
  // phrase is not in the typed line.
  static bool surely_fails(const Condition& condition, const Typed& typed) {
    if ((condition.failing_bytes & ~typed.bytes) != 0) return true;
    if (condition.test == PhraseTest::None) return false;
    if (!could_hold(condition, typed)) return condition.test != PhraseTest::Lacks;
    return !phrase_holds(condition.test, typed.text, condition.phrase);
  }

 private:
  // The bit of each byte value, looked up rather than shifted into place.
  static constexpr std::array<std::uint64_t, 256> BYTE_BITS = [] {
    std::array<std::uint64_t, 256> bits{};
    for (std::size_t value = 0; value < bits.size(); ++value)
      bits[value] = std::uint64_t{1} << (value & 63);
    return bits;
  }();

  // False when the phrase holds a byte the typed line lacks.
  static bool could_hold(const Condition& condition, const Typed& typed) {
    return (condition.bytes & ~typed.bytes) == 0 && condition.phrase.size() <= typed.text.size();
  }

  const ScriptTable* table_ = nullptr;
  std::uint64_t revision_ = 0;
  std::int16_t count_ = -1;
  std::vector<Condition> conditions_;
  std::vector<std::uint16_t> first_;  // for every line and one past the last
};

}  // namespace kadrune
