// The codes of a catalogue, of three or four capitals each, found in a text
// in one pass over its places rather than one search for each code: the
// codes the text holds anywhere, one bit each, bit n for the catalogue's
// nth code, just the codes std::string_view::find would find.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "datafiles/byte_blocks.h"

namespace kadrune {

template <std::size_t N>
class CodeSearch {
  static_assert(N <= 32, "one bit a code");

 public:
  // code_of gives the code of each of the catalogue's rows. A code that is
  // not three or four capitals stops the compilation.
  template <typename Row, typename CodeOf>
  consteval CodeSearch(const Row (&rows)[N], CodeOf code_of) {
    for (std::size_t c = 0; c < N; ++c) {
      std::string_view code = code_of(rows[c]);
      if (code.size() != 3 && code.size() != 4) throw "a code is three or four letters";
      for (char letter : code) {
        if (letter < 'A' || letter > 'Z') throw "a code is capitals";
      }
      codes_[c] = code;
      first_three_[c] = pack3(code.data());
      auto letter = static_cast<std::size_t>(code[0] - 'A');
      by_letter_[letter][count_[letter]++] = static_cast<std::uint8_t>(c);
    }
  }

  std::uint32_t in(std::string_view text) const {
    std::uint32_t found = 0;
    if (text.size() < 3) return found;
    // A code starts at a capital: the capitals of whole blocks of the text
    // are found sixteen at a time, and the rest one by one.
    const std::size_t starts = text.size() - 2;  // the places a code may start at
    std::size_t i = 0;
    for (; i + BYTE_BLOCK <= text.size(); i += BYTE_BLOCK) {
      const ByteBlock bytes = load_block(text.data() + i);
      std::uint32_t capitals = set_places(static_cast<ByteBlock>(bytes - 'A') < 26);
      for (; capitals != 0; capitals &= capitals - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(capitals));
        if (at < starts) found |= codes_at(text, at);
      }
    }
    for (; i < starts; ++i) {
      if (text[i] >= 'A' && text[i] <= 'Z') found |= codes_at(text, i);
    }
    return found;
  }

 private:
  // The codes that start at place i of the text, where a capital stands
  // and three bytes at least remain.
  std::uint32_t codes_at(std::string_view text, std::size_t i) const {
    std::uint32_t found = 0;
    auto letter = static_cast<std::size_t>(text[i] - 'A');
    const std::uint32_t window = pack3(text.data() + i);
    for (std::size_t k = 0; k < count_[letter]; ++k) {
      const std::uint8_t c = by_letter_[letter][k];
      if (first_three_[c] != window) continue;
      const std::string_view code = codes_[c];
      if (code.size() == 3 || (i + 3 < text.size() && text[i + 3] == code[3])) {
        found |= std::uint32_t{1} << c;
      }
    }
    return found;
  }

  static constexpr std::uint32_t pack3(const char* text) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2]));
  }

  std::array<std::string_view, N> codes_{};
  std::array<std::uint32_t, N> first_three_{};
  std::array<std::uint8_t, 26> count_{};
  std::array<std::array<std::uint8_t, N>, 26> by_letter_{};
};

}  // namespace kadrune
