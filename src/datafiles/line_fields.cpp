/*
 * Cuts keys, quoted texts and numbers out of one data line. The text fields come back as views
 * into the caller's line, so they last only as long as its buffer. A missing delimiter is passed
 * to the fault callback, and once that returns the function still gives a usable, possibly empty,
 * field.
 */
#include "datafiles/line_fields.h"

#include <algorithm>
#include <string>

namespace kadrune {

std::int16_t parse_leading_int(std::string_view text) {
  std::size_t i = 0;
  auto is_space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    // Masking at every digit keeps the low 16 bits: 65537 gives 1, and 40000 comes out as -25536
    // after the cast.
    value &= 0xFFFF;  // unsigned, so an endless run of digits cannot overflow
  }
  // Two's complement by hand: -5 becomes 65531, which the cast reads as -5. The mask brings 65536,
  // from a negated zero, back to 0.
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::string_view bare_line(std::string_view line) {
  auto end = std::find_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; });
  return line.substr(0, static_cast<std::size_t>(end - line.begin()));
}

std::string_view key_field(std::string_view line, const FaultReport& fault) {
  std::string_view bare = bare_line(line);
  std::size_t space = bare.find(' ');
  if (space == std::string_view::npos) fault("no space after the key");
  return bare.substr(0, space);
}

std::string_view quoted_field(std::string_view line, std::string_view what,
                              const FaultReport& fault) {
  std::size_t open = line.find('"');
  if (open == std::string_view::npos) {
    fault("no " + std::string(what) + " in double quotes");
    return {};
  }
  std::size_t close = line.find('"', open + 1);
  if (close == std::string_view::npos) {
    fault("the " + std::string(what) + " has no closing double quote");
    close = bare_line(line).size();
  }
  // With no closing quote, close is the bare line's end, which lies before open when a carriage
  // return precedes the quote; the length below would then wrap around.
  if (close <= open) return {};
  return line.substr(open + 1, close - open - 1);
}

std::optional<std::int16_t> first_number(std::string_view line) {
  auto digit = std::find_if(line.begin(), line.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digit == line.end()) return std::nullopt;
  // Parsing starts at the digit itself, so a sign before it is not read: "x -12" gives 12.
  return parse_leading_int(line.substr(static_cast<std::size_t>(digit - line.begin())));
}

}  // namespace kadrune
