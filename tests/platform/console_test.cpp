#include "platform/console.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

TEST(LineInput, LinesKeysAndTheEndOfInput) {
  ScriptedConsole console("one\r\ntwo\nk\rthree");
  EXPECT_EQ(console.read_line(), "one");  // a carriage return before the line feed goes
  EXPECT_EQ(console.read_line(), "two");
  EXPECT_EQ(console.read_key(), 'k');  // a key is one byte of the same input
  EXPECT_EQ(console.read_line(),
            "\rthree");  // a lone carriage return stays; no line feed at the end
  EXPECT_EQ(console.read_line(), std::nullopt);
  EXPECT_EQ(console.read_key(), std::nullopt);
}

TEST(LineInput, EmptyLines) {
  ScriptedConsole console("\n\r\n");
  EXPECT_EQ(console.read_line(), "");
  EXPECT_EQ(console.read_line(), "");
  EXPECT_EQ(console.read_line(), std::nullopt);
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
