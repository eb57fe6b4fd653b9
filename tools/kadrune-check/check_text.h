// The words and texts of world lines as the checker reads them: small
// helpers shared by the checks of tables, scripts, actions and the world.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "name_suggestion.h"  // IWYU pragma: export
#include "script/actions.h"

namespace kadrune::check {

// The line without its line end.
std::string bare(std::string_view line);
// The text without leading and trailing spaces.
std::string trimmed(std::string_view text);
// Whether the text starts with a number as the data formats read one: an
// optional sign, then a digit.
bool starts_with_number(std::string_view text);
bool is_upper_letter(char c);
bool is_letter(char c);
bool has_lower_case(std::string_view text);
std::size_t count_quotes(std::string_view text);
// The word of the text around position at (letters only).
std::string word_around(std::string_view text, std::size_t at, std::size_t length);
// Whether position at lies between a pair of double quotes.
bool inside_quotes(std::string_view text, std::size_t at);
// Words of an action's remainder as run_action reads them: single spaces
// separate them, counted from 1.
std::string_view nth_word(std::string_view remainder, int n);
using tools::did_you_mean;

// " (did you mean TPL?)", " (did you mean TIL or NIL?)": every code one
// edit away from the word, in the order given; empty when none is.
std::string codes_near(std::string_view word, const std::vector<std::string_view>& codes);

std::string in_quotes(std::string_view text);
// A room's file name as the engine builds it.
std::string room_file(int room);

// A script line as stored: a condition line holds '?' anywhere (in any
// case), an action line starts with '*'.
bool holds_question_mark(const std::string& stored);
bool starts_with_star(const std::string& stored);

// Whether the word is a condition or an action code, or an action code.
bool is_code_of(std::string_view word);
bool is_action_code(std::string_view word);
// The codes of the engine's catalogues, in their order.
std::vector<std::string_view> condition_codes();
std::vector<std::string_view> action_codes();

// The columns a text takes on a terminal: colour strings (ESC sequences)
// and other control bytes take none, a tab goes on to the next multiple
// of 8.
std::size_t visible_columns(std::string_view text);
// The width of the terminal a world is written for.
inline constexpr std::size_t TERMINAL_COLUMNS = 80;

// Whether a location word is one the engine reads as a place: ROOM anywhere
// in it, USER anywhere (for items), or a number (0 included: nowhere, on
// purpose). Anything else reads as room 0.
bool names_a_location(std::string_view word, bool user_too);

}  // namespace kadrune::check
