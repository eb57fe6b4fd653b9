#include "text/jive.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

TEST(Jive, Texts) {
  const std::pair<const char*, const char*> cases[] = {
      {"Computer", "Clunker  What it is, Mama!"},
      {"COMPUTER", "Clunker  What it is, Mama!"},
      {"computer", "clunker  What it is, Mama!"},
      {"Going", "goin'  Dig dat!"},  // five characters: tail 0
      {"NATION", "nashun  Dig dat!"},
      {"eraser", "eraser  Yah know."},        // only the first ER is looked at; 'r' is 114
      {"or", "or"},                           // shorter than three: copied as it is
      {"or?", "o'?  Dig dat!"},               // an ending alone is respelled
      {"Lamp 12", "Lamp 12  Yah know."},      // '1' is 49: remainder 4
      {"A thing.", "Some dodad.  Dig dat!"},  // 'd' is 100: remainder 0
      {"ab", "ab"},
      {"x  ,  y", "x  ,  y  Sheeiit."},   // runs of spaces and punctuation unchanged
      {"money!", "bread!  Right on!"},    // '!' is 33
      {"Write it.\n", "Scribble it.\n"},  // a line feed: no tail
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(jive_text(in), out) << in;
}

TEST(Jive, TailsByTheSixthCharacter) {
  // 64 characters get a tail, 65 do not.
  std::string sixty_four(64, 'x');
  EXPECT_EQ(jive_text(sixty_four), sixty_four + "  Dig dat!");  // 'x' is 120
  std::string sixty_five(65, 'x');
  EXPECT_EQ(jive_text(sixty_five), sixty_five);
  // A sixth character from 128 on counts as negative.
  std::string text = "abcde\xEC";  // -20: remainder 0
  std::string tailed = text;
  add_jive_tail(tailed);
  EXPECT_EQ(tailed, text + "  Dig dat!");
  text = "abcde\xED";  // -19: remainder -4, no tail
  tailed = text;
  add_jive_tail(tailed);
  EXPECT_EQ(tailed, text);
  std::string shorter = "abc";  // beyond the end reads as 0
  add_jive_tail(shorter);
  EXPECT_EQ(shorter, "abc  Dig dat!");
}

TEST(Jive, Words) {
  const std::pair<const char*, const char*> cases[] = {
      {"You", "Ya"},      {"THE", "Da"},       {"the", "da"},
      {"Mr", "Dude"},     {"tarven", "joint"}, {"window", "winda'"},
      {"motor", "moto'"}, {"Lamp", "Lamp"},    {"12", "12"},
  };
  for (const auto& [in, out] : cases) {
    std::string word = in;
    jive_word(word);
    EXPECT_EQ(word, out) << in;
  }
  std::string replacement = "ya";
  match_capital(replacement, "You");
  EXPECT_EQ(replacement, "Ya");
  replacement = "'cause";
  match_capital(replacement, "Because");
  EXPECT_EQ(replacement, "'cause");
}

}  // namespace
}  // namespace kadrune
