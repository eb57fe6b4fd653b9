#include "datafiles/scramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "datafiles/plain_sources.h"

namespace kadrune {
namespace {

TEST(Scramble, KnownLineAgainstItsStoredBytes) {
  // NOT('H') ^ 'K' = 0xB7 ^ 0x4B, NOT('i') ^ 'A' = 0x96 ^ 0x41; the line
  // feed is stored as it is.
  EXPECT_EQ(scramble_text("Hi\n", ScrambleKey()), "\xFC\xD7\n");
  char line[] = "\xFC\xD7\n";
  descramble_line(line, ScrambleKey());
  EXPECT_STREQ(line, "Hi\n");
}

TEST(Scramble, LineEndsAndByte26UseNoKeyPosition) {
  ScrambleKey key;
  std::string once = scramble_text(
      "ab\r\ncd\rz\x1A"
      "ab",
      key);
  // Every line starts again at key position 0; the lone carriage return and
  // the byte 26 stay and do not advance the key.
  EXPECT_EQ(once.substr(0, 2), scramble_text("ab", key));
  EXPECT_EQ(once.substr(2, 2), "\r\n");
  EXPECT_EQ(once.substr(4, 2), scramble_text("cd", key));
  EXPECT_EQ(once[6], '\r');
  EXPECT_EQ(once[7], scramble_text("cdz", key)[2]);
  EXPECT_EQ(once[8], '\x1A');
  // The "ab" after the byte 26 goes on at key positions 3 and 4 ('R', 'U').
  EXPECT_EQ(once, "\xD5\xDC\r\n\xD7\xDA\r\xC1\x1A\xCC\xC8");
  EXPECT_EQ(scramble_text(once, key),
            "ab\r\ncd\rz\x1A"
            "ab");
}

TEST(Scramble, KeyWrapsAfter24Positions) {
  ScrambleKey key;
  std::string plain(30, 'q');
  std::string stored = scramble_text(plain, key);
  EXPECT_EQ(stored.substr(24, 6), stored.substr(0, 6));
  EXPECT_NE(stored[0], stored[1]);
}

TEST(Scramble, DescramblingTwiceGivesBackTheStoredBytes) {
  ScrambleKey key;
  std::string stored = scramble_text("The lamp is lit.\n", key);
  std::string copy = stored;
  descramble_line(copy.data(), key);
  EXPECT_EQ(copy, "The lamp is lit.\n");
  descramble_line(copy.data(), key);
  EXPECT_EQ(copy, stored);
}

TEST(Scramble, AByteThatComesOutZeroEndsTheLine) {
  ScrambleKey key;
  // The stored byte NOT(0) ^ key[1] descrambles to 0 at position 1.
  char line[] = {static_cast<char>(~'x' ^ key.at(0)), static_cast<char>(~0 ^ key.at(1)),
                 static_cast<char>(~'y' ^ key.at(2)), '\0'};
  char third = line[2];
  descramble_line(line, key);
  EXPECT_STREQ(line, "x");
  EXPECT_EQ(line[2], third);  // never seen, never changed
}

TEST(Scramble, KeySettingAcceptsExactly24Letters) {
  EXPECT_TRUE(ScrambleKey::parse("abcdefghijklmnopqrstuvwx"));
  EXPECT_FALSE(ScrambleKey::parse("abcdefghijklmnopqrstuvw"));
  EXPECT_FALSE(ScrambleKey::parse("abcdefghijklmnopqrstuvwxy"));
  EXPECT_FALSE(ScrambleKey::parse("abcdefghijklmnopqrstuvw1"));
  EXPECT_FALSE(ScrambleKey::parse("abcdefghijklmnopqrstuvw\xE9"));
  ScrambleKey other = *ScrambleKey::parse("ZYXWVUTSRQPONMLKJIHGFEDC");
  // NOT('H') ^ 'Z' = 0xB7 ^ 0x5A, NOT('i') ^ 'Y' = 0x96 ^ 0x59.
  EXPECT_EQ(scramble_text("Hi", other), "\xED\xCF");
}

// The bounds of each look, counted over the bytes the format transforms:
// line ends and byte 26 count for nothing.
TEST(Scramble, StoredLookCountsTheTransformedBytes) {
  struct Case {
    std::string bytes;
    StoredLook look;
  };
  const std::string nine_low = "abcdefghi";
  const Case cases[] = {
      {"", StoredLook::Neither},
      {"\r\n\x1a\n", StoredLook::Neither},
      {nine_low + "\xE9", StoredLook::Plain},
      {nine_low + "\r\n\xE9\xE9", StoredLook::MostlyPlain},
      {"a\xE9", StoredLook::MostlyPlain},
      {"a\xE9\xE9", StoredLook::Scrambled},
      {scramble_text("Take the lamp.\n", ScrambleKey()), StoredLook::Scrambled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(stored_look(c.bytes), c.look);
  }
}

// Plain sources scrambled as they are read give the bytes kadrune-pack
// stores, read byte by byte or in blocks of any size: lines longer than the
// key, CR LF, the byte 26 and a last line without its line feed.
TEST(Scramble, PlainSourcesAreScrambledAsTheyAreRead) {
  ScrambleKey key = *ScrambleKey::parse("ZYXWVUTSRQPONMLKJIHGFEDC");
  const std::string plain =
      "?OWL \"LOOK\"\r\n*PRI \"A line longer than the twenty-four letters of the key.\"\n"
      ".\n\x1A\n*PRI \"after\"";
  const std::string stored = scramble_text(plain, key);
  for (std::size_t block : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
    SCOPED_TRACE(block);
    ScramblingByteSource source(std::make_unique<MemoryByteSource>(plain), key);
    std::string read;
    if (block == 0) {
      for (int b; (b = source.next()) >= 0;) read.push_back(static_cast<char>(b));
    } else {
      std::string buffer(block, '\0');
      for (std::size_t n; (n = source.read(buffer.data(), block)) > 0;) read.append(buffer, 0, n);
    }
    EXPECT_EQ(read, stored);
  }
}

}  // namespace
}  // namespace kadrune
