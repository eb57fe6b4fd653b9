/*
 * Turns the parts of a saved game into their stored bytes and back. The counts text has two
 * readers: a strict one that recognises only the form a save writes, and a lenient one that takes
 * any spacing and leaves range checks to its caller.
 */
#include "datafiles/save_set.h"

#include <cctype>
#include <cstring>

namespace kadrune {

namespace {

// Leaves at just behind the number, so that repeated calls walk through the text.
std::optional<long> read_number(std::string_view text, std::size_t& at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  std::size_t digits = at;
  long value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (value < 1000000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digits) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

void complement_bytes(std::string& block) {
  // Eight bytes at a time: a saved game's tables are some 17 kB, and the
  // solver complements them twice a turn.
  std::size_t i = 0;
  for (; i + 8 <= block.size(); i += 8) {
    // The copy through word works at any alignment, and byte order does not matter, since each bit
    // is flipped where it stands. A block of 20 bytes takes two words here and leaves four bytes
    // to the loop below.
    std::uint64_t word = 0;
    std::memcpy(&word, block.data() + i, 8);
    word = ~word;
    std::memcpy(block.data() + i, &word, 8);
  }
  for (; i < block.size(); ++i) block[i] = static_cast<char>(~static_cast<unsigned char>(block[i]));
}

std::string complemented(std::string block) {
  complement_bytes(block);
  return block;
}

std::string format_save_counts(const SaveCounts& counts) {
  return std::to_string(counts.puzzle_flags) + "\n" + std::to_string(counts.items) + "\n" +
         std::to_string(counts.persons) + "\n" + std::to_string(counts.rooms) + "\n";
}

bool is_save_counts_file(std::string_view text) {
  for (int line = 0; line < 4; ++line) {
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return false;
    std::string_view number = text.substr(0, end);
    if (!number.empty() && number.back() == '\r') number.remove_suffix(1);
    text.remove_prefix(end + 1);
    bool negative = !number.empty() && number[0] == '-';
    std::string_view digits = number.substr(negative ? 1 : 0);
    // One spelling for each number: 007 and -0 are turned down. Five digits at most also keep
    // value within 99999.
    if (digits.empty() || digits.size() > 5 ||
        (digits[0] == '0' && (digits.size() > 1 || negative)))
      return false;
    long value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    // The negative side reaches one further, as in 16 bits: -32768 passes, 32768 does not.
    if (value > (negative ? 32768 : 32767)) return false;
  }
  // Anything behind the fourth line feed, even an empty line, makes it no counts file.
  return text.empty();
}

std::optional<SaveCounts> parse_save_counts(std::string_view text) {
  SaveCounts counts;
  std::size_t at = 0;
  for (long* count : {&counts.puzzle_flags, &counts.items, &counts.persons, &counts.rooms}) {
    std::optional<long> number = read_number(text, at);
    if (!number) return std::nullopt;
    *count = *number;
  }
  return counts;
}

}  // namespace kadrune
