// Small text helpers shared by every subsystem. Letters are the ASCII
// letters only: no byte from 128 to 255 is a letter or a digit.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kadrune {

inline bool is_ascii_alphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Whether any byte of the text is below bound (at most 128): a test of
// eight bytes at a time, for the readers' scans of whole lines.
inline bool has_byte_below(const char* data, std::size_t size, unsigned bound) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;
  const std::uint64_t below = ONES * bound;
  std::uint64_t hit = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, data + i, 8);
    hit |= (word - below) & ~word & HIGH_BITS;
  }
  for (; i < size; ++i) hit |= static_cast<unsigned char>(data[i]) < bound ? 1u : 0u;
  return hit != 0;
}

// a-z become A-Z; nothing else changes.
inline void upper_case_ascii(std::string& text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
}

inline std::string upper_cased(std::string_view text) {
  std::string copy(text);
  upper_case_ascii(copy);
  return copy;
}

inline std::string lower_cased(std::string_view text) {
  std::string copy(text);
  for (char& c : copy) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return copy;
}

// The text between the first double quote at or after `from` and the next
// one; empty when either quote is missing.
inline std::string_view between_quotes(std::string_view text, std::size_t from = 0) {
  std::size_t open = text.find('"', from);
  if (open == std::string_view::npos) return {};
  std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return text.substr(open + 1, close - open - 1);
}

}  // namespace kadrune
