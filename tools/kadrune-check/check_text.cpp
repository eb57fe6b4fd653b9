/*
 * Cuts world lines into words, numbers and quoted parts, measures their width on screen, and looks
 * words up in the engine's condition and action catalogues. The functions keep no state, so they
 * can be called in any order, and the smaller ones carry the larger: quote counting decides
 * inside_quotes, and the letter tests bound word_around. The text helpers return copies, except
 * nth_word, whose result is a view into the caller's text and must not outlive it.
 */
#include "check_text.h"

#include <algorithm>

#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "script/actions.h"
#include "script/conditions.h"
#include "script/script_table.h"
#include "text/ascii.h"
#include "world/game_state.h"

namespace kadrune::check {

std::string bare(std::string_view line) {
  std::string text(line);
  cut_line_end(text);
  return text;
}

std::string trimmed(std::string_view text) {
  // Only spaces are cut, so a tab at either end stays. A text of spaces alone gives an empty
  // string.
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(begin, end - begin + 1));
}

// Whether the text starts with a number as the data formats read one: an
// optional sign, then a digit.
bool starts_with_number(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return false;
  // The digit must follow the sign directly: "  -5" passes, "- 5" and a lone "-" do not.
  if (text[i] == '+' || text[i] == '-') ++i;
  return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

bool is_upper_letter(char c) { return c >= 'A' && c <= 'Z'; }
bool is_letter(char c) { return is_upper_letter(c) || (c >= 'a' && c <= 'z'); }

bool has_lower_case(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::size_t count_quotes(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
}

// The word of the text around position at (letters only).
std::string word_around(std::string_view text, std::size_t at, std::size_t length) {
  // Grows the match both ways: in "XTILY", position 1 with length 3 gives "XTILY". The position
  // must not lie past the end of the text.
  std::size_t begin = at;
  while (begin > 0 && is_letter(text[begin - 1])) --begin;
  std::size_t end = at + length;
  while (end < text.size() && is_letter(text[end])) ++end;
  return std::string(text.substr(begin, end - begin));
}

// Whether position at lies between a pair of double quotes.
bool inside_quotes(std::string_view text, std::size_t at) {
  // An odd number of quotes before the position means one is open. A quote must also follow, so
  // text after an unclosed quote counts as outside.
  return count_quotes(text.substr(0, at)) % 2 == 1 && text.find('"', at) != std::string_view::npos;
}

// Words of an action's remainder as run_action reads them: single spaces
// separate them, counted from 1.
std::string_view nth_word(std::string_view remainder, int n) {
  // Each space ends a word, even next to another: in "A  B" word 2 is empty and word 3 is "B". Too
  // few words give an empty view.
  for (int i = 1; i < n; ++i) {
    std::size_t space = remainder.find(' ');
    if (space == std::string_view::npos) return {};
    remainder = remainder.substr(space + 1);
  }
  return remainder.substr(0, remainder.find(' '));
}

std::string codes_near(std::string_view word, const std::vector<std::string_view>& codes) {
  std::vector<std::string_view> nearest;
  for (std::string_view code : codes) {
    // A distance of 0 is the code itself, which needs no suggestion.
    if (tools::edit_distance(word, code) == 1) nearest.push_back(code);
  }
  if (nearest.empty()) return {};
  std::string text = " (did you mean ";
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    if (i > 0) text += i + 1 == nearest.size() ? " or " : ", ";
    text += nearest[i];
  }
  return text + "?)";
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A room's file name as the engine builds it.
std::string room_file(int room) { return room_file_name_for(static_cast<std::int16_t>(room)); }

bool holds_question_mark(const std::string& stored) {
  return bare(upper_cased(stored)).find('?') != std::string::npos;
}
bool starts_with_star(const std::string& stored) { return !stored.empty() && stored[0] == '*'; }

bool is_code_of(std::string_view word) {
  for (const ConditionCodeInfo& info : condition_catalogue()) {
    if (word == info.code) return true;
  }
  for (const ActionCodeInfo& info : action_catalogue()) {
    if (word == info.code) return true;
  }
  return false;
}

bool is_action_code(std::string_view word) {
  for (const ActionCodeInfo& info : action_catalogue()) {
    if (word == info.code) return true;
  }
  return false;
}

std::vector<std::string_view> condition_codes() {
  std::vector<std::string_view> codes;
  for (const ConditionCodeInfo& info : condition_catalogue()) codes.push_back(info.code);
  return codes;
}

std::vector<std::string_view> action_codes() {
  std::vector<std::string_view> codes;
  for (const ActionCodeInfo& info : action_catalogue()) codes.push_back(info.code);
  return codes;
}

std::size_t visible_columns(std::string_view text) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and fail the range
    // test below.
    auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x1B) {
      // A colour string: ESC [ parameters and a final letter, or ESC and one byte.
      if (i + 1 < text.size() && text[i + 1] == '[') {
        // Stops on the final letter, which the outer loop then steps over: ESC, "[1;31m" and "Hi"
        // take 2 columns.
        i += 2;
        while (i < text.size() && (text[i] < 0x40 || text[i] > 0x7E)) ++i;
      } else {
        ++i;
      }
    } else if (b == '\t') {
      // A tab at column 3 leads to 8, and one at column 8 to 16.
      columns = columns / 8 * 8 + 8;
    } else if (b >= 0x20 && b != 0x7F && (b & 0xC0) != 0x80) {
      ++columns;  // a UTF-8 sequence takes one column, counted at its lead byte
    }
  }
  return columns;
}

bool names_a_location(std::string_view word, bool user_too) {
  if (word.find("ROOM") != std::string_view::npos) return true;
  if (user_too && word.find("USER") != std::string_view::npos) return true;
  // Only the start has to be a number, so "12X" passes too.
  return starts_with_number(word);
}

}  // namespace kadrune::check
