#include "platform/console.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

TEST(LineInput, LinesKeysAndTheEndOfInput) {
  ScriptedConsole console("one\r\ntwo\nk\rthree");
  EXPECT_EQ(console.read_line(79), "one");  // a carriage return before the line feed goes
  EXPECT_EQ(console.read_line(79), "two");
  EXPECT_EQ(console.read_key(), 'k');  // a key is one byte of the same input
  EXPECT_EQ(console.read_line(79),
            "\rthree");  // a lone carriage return stays; no line feed at the end
  EXPECT_EQ(console.read_line(79), std::nullopt);
  EXPECT_EQ(console.read_key(), std::nullopt);
}

TEST(LineInput, EmptyLines) {
  ScriptedConsole console("\n\r\n");
  EXPECT_EQ(console.read_line(79), "");
  EXPECT_EQ(console.read_line(79), "");
  EXPECT_EQ(console.read_line(79), std::nullopt);
}

TEST(LineInput, KeepsTheFirstBytesOfALongLineAndDropsTheRest) {
  // Ten million bytes before the line feed cost no more than the bytes kept.
  long left = 10'000'000;
  const std::string after = "\r\nabc\r\nxy";
  std::size_t at = 0;
  LineInput input([&]() -> int {
    if (left > 0) return --left, 'a';
    return at < after.size() ? static_cast<unsigned char>(after[at++]) : -1;
  });
  EXPECT_EQ(input.read_line(79), std::string(79, 'a'));
  EXPECT_EQ(input.read_line(2), "ab");  // the line end is still found past the limit
  EXPECT_EQ(input.read_line(0), "");    // a line read only to wait for Return
  EXPECT_EQ(input.read_line(79), std::nullopt);
}

TEST(ScriptedConsole, KeepsOutputAndWarningsApart) {
  ScriptedConsole console;
  console.write("a\b");
  console.warn("file:1: bad\n");
  console.write(std::string_view("\0z", 2));
  EXPECT_EQ(console.output(), std::string("a\b\0z", 4));
  EXPECT_EQ(console.warnings(), "file:1: bad\n");
}

}  // namespace
}  // namespace kadrune
