/*
 * Decides whether the condition tokens of script rules hold. A token's code word is scanned once
 * into a bit mask of catalogue rows, then the test of each set bit runs in row order against the
 * game state or the typed line. Finding depends on the token alone, so a caller can keep its
 * result and apply it again later, while applying reads the engine as it stands at that moment.
 * Each test gives a verdict that raises the caller's count, changes nothing, or marks the
 * condition line as ended.
 */
#include "script/conditions.h"

#include <array>
#include <bit>
#include <string>

#include "datafiles/line_fields.h"
#include "engine.h"
#include "script/catalogue_rows.h"
#include "script/code_search.h"
#include "script/search_steps.h"
#include "text/ascii.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

namespace {

// The position is what print_failure_quip picks by, and it divides by a literal 11, so the two
// numbers must change together.
constexpr const char* FAILURE_QUIPS[11] = {
    "Yah, right.",
    "You can't do that here.",
    "Nice try!",
    "What?",
    "Your efforts are fruitless.",
    "You're wasting your time.",
    "Another move down the drain!",
    "Forget it!",
    "Why?!?",
    "That really won't help.",
    "Did you really think that would help?",
};

// Fails and EndsLine both leave the count alone, but only EndsLine makes the token report that its
// line is over. TFD is the one code that gives Fails.
enum class Verdict { Holds, Fails, EndsLine };

// A token's arguments: everything after its code word's space. The token is
// upper case, cut at the next '?' and stripped of trailing spaces.
struct Arguments {
  Engine& engine;
  // For the token TPS DOOR 1 this is DOOR 1, from which name() takes DOOR and after_name() takes
  // 1.
  std::string_view rest;
  std::string_view typed;
  std::string_view found_phrase;

  std::string_view name() const { return rest.substr(0, rest.find(' ')); }
  // The whole text after the space that ends the name.
  std::string_view after_name() const {
    std::size_t space = rest.find(' ');
    return space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
  }
  std::int16_t number() const { return parse_leading_int(rest); }
  std::int16_t item_location() const {
    std::string_view text = after_name();
    // ROOM is looked for anywhere in the text and before USER, so a longer word that contains ROOM
    // also means the player's room.
    if (text.find("ROOM") != std::string_view::npos) return engine.state.room;
    if (text.find("USER") != std::string_view::npos) return USER_LOCATION;
    return parse_leading_int(text);
  }
  // Persons know ROOM only as the whole word; USER reads as the number 0.
  std::int16_t person_location() const {
    std::string_view text = after_name();
    if (text == "ROOM") return engine.state.room;
    return parse_leading_int(text);
  }
  std::string_view phrase() const { return found_phrase; }
};

// Turns a plain yes or no into a verdict for the tests whose failure must end the line.
Verdict holds_or_ends(bool holds) { return holds ? Verdict::Holds : Verdict::EndsLine; }

Verdict enough_free_weight(const Arguments& a) {
  std::string_view rest = a.rest;
  bool is_number = !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
  // Only a leading digit makes the text a number; anything else, a minus sign included, is looked
  // up as an item's name.
  int weight = is_number ? parse_leading_int(rest) : item_weight(a.engine.items, std::string(rest));
  // Reaching the limit exactly still holds: with 10 carried, EWL 5 needs a limit of 15 or more.
  return holds_or_ends(weight <= WEIGHT_LIMIT - a.engine.state.carried_weight);
}

using Args = Arguments;

Verdict item_can_be_taken(const Args& a) {
  // The whole rest is the name here, spaces included, unlike the tests that go through name() and
  // stop at the first space.
  return holds_or_ends(item_not_ok(a.engine.items, a.rest) == 0);
}
Verdict always(const Args&) { return Verdict::Holds; }
Verdict failure_quip(const Args& a) {
  // The quip is held back once a rule has fired. The verdict is the same either way, so TFD never
  // adds to the count.
  if (a.engine.fired_rules == 0) print_failure_quip(a.engine);
  return Verdict::Fails;
}
Verdict nothing_fired(const Args& a) { return holds_or_ends(a.engine.fired_rules == 0); }
Verdict player_not_alive(const Args& a) { return holds_or_ends(a.engine.state.alive != 1); }
Verdict item_at(const Args& a) {
  // Compared with 1 here and with 0 in item_not_at, so a result that is neither would end the line
  // for both codes.
  return holds_or_ends(item_at_location(a.engine.items, a.name(), a.item_location()) == 1);
}
Verdict item_not_at(const Args& a) {
  return holds_or_ends(item_at_location(a.engine.items, a.name(), a.item_location()) == 0);
}
Verdict person_at(const Args& a) {
  return holds_or_ends(person_at_location(a.engine.persons, a.name(), a.person_location()) == 1);
}
Verdict person_not_at(const Args& a) {
  return holds_or_ends(person_at_location(a.engine.persons, a.name(), a.person_location()) == 0);
}
Verdict player_in(const Args& a) { return holds_or_ends(a.number() == a.engine.state.room); }
Verdict player_not_in(const Args& a) { return holds_or_ends(a.number() != a.engine.state.room); }
Verdict person_is_alive(const Args& a) {
  return holds_or_ends(person_alive(a.engine.persons, a.name()) == 1);
}
Verdict person_not_alive(const Args& a) {
  return holds_or_ends(person_alive(a.engine.persons, a.name()) == 0);
}
Verdict flag_is(const Args& a) {
  return holds_or_ends(
      puzzle_flag_equals(a.engine.puzzles, a.name(), parse_leading_int(a.after_name())) == 1);
}
Verdict flag_is_not(const Args& a) {
  return holds_or_ends(
      puzzle_flag_equals(a.engine.puzzles, a.name(), parse_leading_int(a.after_name())) == 0);
}

// The number of the script stands on the left: LTH 12 holds from 13:00 on.
template <std::int16_t GameState::*field, int wanted>
Verdict compare(const Args& a) {
  return holds_or_ends(compare_with(a.number(), a.engine.state.*field) == wanted);
}

template <PhraseTest test>
Verdict phrase_test(const Args& a) {
  return holds_or_ends(phrase_holds(test, a.typed, a.phrase()));
}

// Gives the very function pointer the catalogue rows hold, so that phrase_test_of can recognise a
// row by comparing pointers. A new kind of phrase test needs its case here.
Verdict (*phrase_test_function(PhraseTest test))(const Args&) {
  switch (test) {
    case PhraseTest::Equals:
      return phrase_test<PhraseTest::Equals>;
    case PhraseTest::Contains:
      return phrase_test<PhraseTest::Contains>;
    case PhraseTest::Lacks:
      return phrase_test<PhraseTest::Lacks>;
    case PhraseTest::None:
      break;
  }
  return nullptr;
}

// A row's position is its bit number in every mask and also its turn to run, so moving a row
// changes both. CodeSearch allows at most 32 rows.
struct ConditionCode {
  ConditionCodeInfo info;
  Verdict (*test)(const Arguments&);
  Searches searches;
};

// In the order the code word is searched for them. Each takes its steps of
// the command's budget before its test; a test the budget cannot pay for is
// not made, and the scan stops.
// clang-format off
constexpr ConditionCode CONDITION_CODES[] = {
    {{"TIS", ConditionArgumentForm::ItemName}, item_can_be_taken, Searches::Items},
    {{"ALT", ConditionArgumentForm::None}, always, Searches::Nothing},
    {{"TFD", ConditionArgumentForm::None}, failure_quip, Searches::Nothing},
    {{"NOT", ConditionArgumentForm::None}, nothing_fired, Searches::Nothing},
    {{"UID", ConditionArgumentForm::None}, player_not_alive, Searches::Nothing},
    {{"TIL", ConditionArgumentForm::ItemAndLocation}, item_at, Searches::Items},
    {{"NIL", ConditionArgumentForm::ItemAndLocation}, item_not_at, Searches::Items},
    {{"TPL", ConditionArgumentForm::PersonAndLocation}, person_at, Searches::Persons},
    {{"NPL", ConditionArgumentForm::PersonAndLocation}, person_not_at, Searches::Persons},
    {{"TUL", ConditionArgumentForm::Room}, player_in, Searches::Nothing},
    {{"NUL", ConditionArgumentForm::Room}, player_not_in, Searches::Nothing},
    {{"TTS", ConditionArgumentForm::Person}, person_is_alive, Searches::Persons},
    {{"NTS", ConditionArgumentForm::Person}, person_not_alive, Searches::Persons},
    {{"TPS", ConditionArgumentForm::FlagAndNumber}, flag_is, Searches::Flags},
    {{"NPS", ConditionArgumentForm::FlagAndNumber}, flag_is_not, Searches::Flags},
    {{"ETD", ConditionArgumentForm::Number}, compare<&GameState::day, 0>, Searches::Nothing},
    {{"LTD", ConditionArgumentForm::Number}, compare<&GameState::day, 1>, Searches::Nothing},
    {{"GTD", ConditionArgumentForm::Number}, compare<&GameState::day, 2>, Searches::Nothing},
    {{"ETH", ConditionArgumentForm::Number}, compare<&GameState::hour, 0>, Searches::Nothing},
    {{"LTH", ConditionArgumentForm::Number}, compare<&GameState::hour, 1>, Searches::Nothing},
    {{"GTH", ConditionArgumentForm::Number}, compare<&GameState::hour, 2>, Searches::Nothing},
    {{"ETM", ConditionArgumentForm::Number}, compare<&GameState::minute, 0>, Searches::Nothing},
    {{"LTM", ConditionArgumentForm::Number}, compare<&GameState::minute, 1>, Searches::Nothing},
    {{"GTM", ConditionArgumentForm::Number}, compare<&GameState::minute, 2>, Searches::Nothing},
    {{"ETI", ConditionArgumentForm::Number}, compare<&GameState::insanity, 0>, Searches::Nothing},
    {{"LTI", ConditionArgumentForm::Number}, compare<&GameState::insanity, 1>, Searches::Nothing},
    {{"GTI", ConditionArgumentForm::Number}, compare<&GameState::insanity, 2>, Searches::Nothing},
    {{"CPI", ConditionArgumentForm::Phrase}, phrase_test<PhraseTest::Contains>, Searches::Nothing},
    {{"OWL", ConditionArgumentForm::Phrase}, phrase_test<PhraseTest::Equals>, Searches::Nothing},
    {{"NCP", ConditionArgumentForm::Phrase}, phrase_test<PhraseTest::Lacks>, Searches::Nothing},
    {{"EWL", ConditionArgumentForm::WeightOrItem}, enough_free_weight, Searches::Items},
};
// clang-format on
static_assert(std::size(CONDITION_CODES) == 31);

// A code word is searched for every code in one pass.
constexpr CodeSearch CONDITION_CODE_SEARCH(CONDITION_CODES, [](const ConditionCode& code) {
  return code.info.code;
});

}  // namespace

std::span<const ConditionCodeInfo> condition_catalogue() {
  // Static, because the returned span only points at the array and must stay valid after the call.
  static constexpr auto infos = infos_of(CONDITION_CODES);
  return infos;
}

PhraseTest phrase_test_of(std::uint32_t codes) {
  // Clearing the lowest bit leaves something only when several codes are set: 6 & 5 is 4. Zero
  // must be turned away too, since its trailing zero count of 32 lies past the table.
  if (codes == 0 || (codes & (codes - 1)) != 0) return PhraseTest::None;
  const ConditionCode& code = CONDITION_CODES[std::countr_zero(codes)];
  if (code.searches != Searches::Nothing) return PhraseTest::None;
  for (PhraseTest test : {PhraseTest::Equals, PhraseTest::Contains, PhraseTest::Lacks}) {
    if (code.test == phrase_test_function(test)) return test;
  }
  return PhraseTest::None;
}

int compare_with(std::int16_t number, std::int16_t current) {
  if (number == current) return 0;
  // The script's number is the left side: GTM 30 at minute 10 compares 30 with 10, gives 2 and
  // holds.
  return number < current ? 1 : 2;
}

void print_failure_quip(Engine& engine) {
  // After 25 moves the index is 3. At -32768 the remainder is -10, which becomes 1 below.
  int index = engine.state.moves % 11;
  if (index < 0) index += 11;  // moves past 32767 wrap to negative counts
  engine.print(FAILURE_QUIPS[index]);
  engine.print("\n");
}

std::uint32_t condition_codes_in(std::string_view code_word) {
  return CONDITION_CODE_SEARCH.in(code_word);
}

bool apply_condition_codes(Engine& engine, std::string_view token, std::string_view typed,
                           std::int16_t& satisfied) {
  return apply_found_condition_codes(engine, find_condition_codes(token), typed, satisfied);
}

FoundCodes find_condition_codes(std::string_view token) {
  // Without a space the whole token is the code word and the arguments are empty. Capitals after
  // the space are never searched for codes.
  std::string_view code_word = token.substr(0, token.find(' '));
  std::string_view arguments =
      code_word.size() < token.size() ? token.substr(code_word.size() + 1) : std::string_view();
  // The result holds views into the token's text, so that text must outlive it.
  return FoundCodes{token, code_word.size(), CONDITION_CODE_SEARCH.in(code_word),
                    condition_phrase(arguments)};
}

std::string_view condition_phrase(std::string_view arguments) { return between_quotes(arguments); }

bool apply_found_condition_codes(Engine& engine, const FoundCodes& found, std::string_view typed,
                                 std::int16_t& satisfied) {
  std::string_view token = found.token;
  Arguments arguments{engine,
                      found.code_word_length < token.size()
                          ? token.substr(found.code_word_length + 1)
                          : std::string_view(),
                      typed, found.phrase};
  bool ends_line = false;
  // Codes may overlap: NOTIS holds TIS, bit 0, and NOT, bit 3, so the mask 9 runs TIS first, then
  // NOT.
  for (std::uint32_t codes = found.codes; codes != 0; codes &= codes - 1) {
    const ConditionCode& code = CONDITION_CODES[std::countr_zero(codes)];
    // Leaves the loop, not just this code: the count and ends_line keep what the earlier codes
    // gave them.
    if (!engine.budget.take(search_steps(engine, code.searches))) break;
    switch (code.test(arguments)) {
      case Verdict::Holds:
        // Adds to the caller's count, which is never reset here, so the caller must set its
        // starting value.
        satisfied = static_cast<std::int16_t>(satisfied + 1);
        break;
      case Verdict::Fails:
        break;
      case Verdict::EndsLine:
        // The loop goes on after this. If TIS fails in NOTIS while no rule has fired, NOT still
        // adds 1, and the call returns true.
        ends_line = true;
        break;
    }
  }
  return ends_line;
}

}  // namespace kadrune
