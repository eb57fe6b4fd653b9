// The scans of sixteen bytes at once: the forms without vector instructions
// (those of the web build) give what the processor's own give, and both
// what a byte-by-byte reading gives.
#include "datafiles/byte_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace kadrune::testing {
namespace {

// Bit k for every byte k of the text that equals c.
std::uint32_t places_by_hand(const std::string& text, char c) {
  std::uint32_t bits = 0;
  for (std::size_t k = 0; k < BYTE_BLOCK; ++k) {
    if (text[k] == c) bits |= std::uint32_t{1} << k;
  }
  return bits;
}

TEST(ByteBlocks, ThePortableFormsAgreeWithTheProcessorsAndWithEachByte) {
  const std::string blocks[] = {
      "................",  // none
      "?...............",  // the first byte
      "...............?",  // the last byte
      ".......??.......",  // either side of the halves' border
      "????????????????",  // all
      "?.?.?.?.?.?.?.?.",
      ".?.?.?.?.?.?.?.?",
      // bytes with their top bit set, and a NUL, among them
      std::string("??\xff\x80?\x7f\x00?..\xbf?...?", 16),
  };
  for (const std::string& text : blocks) {
    SCOPED_TRACE(text);
    ASSERT_EQ(text.size(), BYTE_BLOCK);
    const ByteBlock bytes = load_block(text.data());
    const auto mask = bytes == static_cast<unsigned char>('?');
    const std::uint32_t expected = places_by_hand(text, '?');
    EXPECT_EQ(portable_blocks::set_places(mask), expected);
    EXPECT_EQ(set_places(mask), expected);
    EXPECT_EQ(portable_blocks::any_set(mask), expected != 0);
    EXPECT_EQ(any_set(mask), expected != 0);
  }
}

// The least of each pair, against a byte-by-byte reading: bytes on either
// side of 128, equal pairs, and 0 and 255.
TEST(ByteBlocks, TheLeastBytesOfTwoBlocksAreEachPairsSmaller) {
  const std::string left("\x00\xff\x7f\x80\x0d\x0e?a\x01\xfe\x10\x90 z\x1a\x0a", 16);
  const std::string right("\xff\x00\x80\x7f\x0e\x0d?A\x01\xff\x90\x10z \x0a\x1a", 16);
  for (const auto& [a, b] : {std::pair{left, right}, std::pair{right, left}}) {
    ByteBlock expected{};
    for (std::size_t k = 0; k < BYTE_BLOCK; ++k) {
      expected[k] = std::min(static_cast<unsigned char>(a[k]), static_cast<unsigned char>(b[k]));
    }
    const ByteBlock left_block = load_block(a.data()), right_block = load_block(b.data());
    EXPECT_FALSE(any_set(portable_blocks::least_bytes(left_block, right_block) != expected));
    EXPECT_FALSE(any_set(least_bytes(left_block, right_block) != expected));
  }
}

}  // namespace
}  // namespace kadrune::testing
