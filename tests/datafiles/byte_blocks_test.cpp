// The scans of sixteen bytes at once: the forms without vector instructions
// (those of the web build) give what the processor's own give, and both
// what a byte-by-byte reading gives.
#include "datafiles/byte_blocks.h"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace kadrune::testing
