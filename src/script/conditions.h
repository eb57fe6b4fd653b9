// The condition catalogue: the three-letter codes a condition token's code
// word is searched for, and the tests behind them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kadrune {

struct Engine;

// How a condition code reads the arguments after its code word, and what they
// name. Tools that read scripts go by it; the tests themselves read their own.
enum class ConditionArgumentForm : std::uint8_t {
  None,               // ALT, TFD, NOT, UID
  ItemName,           // TIS: the whole rest names an item
  ItemAndLocation,    // TIL, NIL: an item, then ROOM, USER or a room number
  PersonAndLocation,  // TPL, NPL: a person, then ROOM exactly or a number
  Person,             // TTS, NTS: the first word names a person
  FlagAndNumber,      // TPS, NPS: the first word names a flag, then a number
  Room,               // TUL, NUL: a room number
  Number,             // the day, hour, minute and insanity comparisons
  Phrase,             // CPI, OWL, NCP: a quoted phrase and the typed line
  WeightOrItem,       // EWL: a number when it starts with a digit, else an item
};

struct ConditionCodeInfo {
  std::string_view code;
  ConditionArgumentForm arguments;
};

// Every condition code, in the order a code word is searched for them.
std::span<const ConditionCodeInfo> condition_catalogue();

// Applies every code found inside the token's code word, in catalogue order.
// Each code that holds adds 1 to satisfied; returns true when a test that
// failed ends the condition line.
bool apply_condition_codes(Engine& engine, std::string_view token, std::string_view typed,
                           std::int16_t& satisfied);

// The codes found inside a code word: one bit for each code of the
// catalogue, bit n for its nth code.
std::uint32_t condition_codes_in(std::string_view code_word);

// A token whose codes were found already: its code word is its first
// code_word_length characters, and phrase is the text between the first
// two double quotes of its arguments (condition_phrase).
struct FoundCodes {
  std::string_view token;
  std::size_t code_word_length;
  std::uint32_t codes;
  std::string_view phrase;
};

// The phrase of a token's arguments that CPI, OWL and NCP compare with the
// typed line.
std::string_view condition_phrase(std::string_view arguments);

// The codes of a token, found.
FoundCodes find_condition_codes(std::string_view token);

// As apply_condition_codes, for a token whose codes were found already.
bool apply_found_condition_codes(Engine& engine, const FoundCodes& found, std::string_view typed,
                                 std::int16_t& satisfied);

// What a token asks of the typed line when its one code is a phrase test,
// the only codes that look at nothing but the typed line and the phrase.
// Such a test searches nothing, so it costs the one step of its code, and
// when it fails it ends the condition line.
enum class PhraseTest : std::uint8_t { None, Equals, Contains, Lacks };
PhraseTest phrase_test_of(std::uint32_t codes);

// Whether the typed line passes the test: OWL, the line is the phrase; CPI,
// the line holds it; NCP, the line does not hold it. The one statement of
// what these codes ask, for the tests and for the scan that passes over
// the rules they fail.
inline bool phrase_holds(PhraseTest test, std::string_view typed, std::string_view phrase) {
  switch (test) {
    case PhraseTest::None:
      return true;
    case PhraseTest::Equals:
      return typed == phrase;
    case PhraseTest::Contains:
      return typed.find(phrase) != std::string_view::npos;
    case PhraseTest::Lacks:
      return typed.find(phrase) == std::string_view::npos;
  }
  return true;
}

// Prints failure_quips[moves modulo 11] and a line end.
void print_failure_quip(Engine& engine);

// 0 when number equals current, 1 when number is smaller, 2 when larger.
int compare_with(std::int16_t number, std::int16_t current);

}  // namespace kadrune
