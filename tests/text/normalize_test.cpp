#include "text/normalize.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

WordTables tables(std::initializer_list<const char*> synonyms,
                  std::initializer_list<const char*> noise) {
  WordTables t;
  for (const char* s : synonyms) t.synonyms.entries[t.synonyms.count++] = s;
  for (const char* s : noise) t.noise_words.entries[t.noise_words.count++] = s;
  return t;
}

TEST(Normalize, TypedLinesAgainstTheirCanonicalForms) {
  const WordTables t = tables({"GRAB TAKE\n", "LANTERN lamp\n", "PICKUP pick up\n", "ZAP \n",
                               "NOKEY\n", "lower X\n", "GRAB TWICE\n", "TAKE GET\n"},
                              {"THE\n", "AN\n", "THE\n"});
  struct Case {
    const char* typed;
    const char* canonical;
  };
  const Case cases[] = {
      {"grab the lamp!", "GET LAMP"},  // GRAB gives TAKE, which gives GET
      {"look", "LOOK"},
      {"lamp's,", "LAMPS"},
      {"", ""},
      {"the", ""},
      {"   ", ""},
      {"  look  at  ", " LOOK AT"},  // trailing spaces never survive
      {"!! look", " LOOK"},          // a word of punctuation becomes empty
      {"look !!", "LOOK"},
      {"get lantern", "GET LAMP"},  // replacements are upper-cased again
      {"pickup the rope", "PICK UP ROPE"},
      {"zap it", " IT"},           // an empty replacement empties the word
      {"nokey", "NOKEY"},          // an entry with no space matches nothing
      {"lower", "LOWER"},          // a lower-case key matches nothing
      {"open\tdoor", "OPENDOOR"},  // a tab is not a separator
      {"drop 12 coins", "DROP 12 COINS"},
      {"an\xE9lan", "ANLAN"},  // bytes 128-255 are dropped
      // GRAB's replacement TAKE is itself a key: the noise pass replaces it
      // once more, filtered like the first replacement.
      {"grab", "GET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(normalize_line(t, c.typed), c.canonical);
  }
}

TEST(Normalize, PassesOneByOne) {
  const WordTables t = tables({"GRAB TAKE\n"}, {"THE\n"});
  std::string mapped = map_synonyms(t.synonyms, "grab the lamp!");
  EXPECT_EQ(mapped, "TAKE THE LAMP ");
  std::string noise_free = drop_noise_words(t, mapped);
  EXPECT_EQ(noise_free, "TAKE LAMP  ");
  EXPECT_EQ(collapse_spaces(noise_free), "TAKE LAMP");
}

TEST(Normalize, EmptyWordsAndBlankNoiseEntries) {
  // A blank Trash.DAT line drops empty words; an entry beginning with a space
  // has an empty key and replaces every empty word, the one that the mapped
  // line's closing space gives included.
  EXPECT_EQ(normalize_line(tables({}, {"\n"}), "  look"), "LOOK");
  EXPECT_EQ(normalize_line(tables({" HUH\n"}, {}), " look"), "HUH LOOK HUH");
  EXPECT_EQ(normalize_line(tables({}, {}), " look"), " LOOK");
}

TEST(Normalize, EarlierEntriesWin) {
  const WordTables t = tables({"GO WALK\n", "GO RUN\n"}, {});
  EXPECT_EQ(normalize_line(t, "go"), "WALK");
}

TEST(Normalize, ATableChangedAfterALookUpIsLookedUpAsItNowStands) {
  WordTables t = tables({"GRAB TAKE\n"}, {"THE\n"});
  EXPECT_EQ(normalize_line(t, "grab the lamp"), "TAKE LAMP");
  t.synonyms.entries[0] = "LAMP TORCH\n";
  t.noise_words.entries[0] = "TORCH\n";
  EXPECT_EQ(normalize_line(t, "grab the lamp"), "GRAB THE");
  t.synonyms.entries[t.synonyms.count++] = "GRAB SEIZE\n";
  t.noise_words.count = 0;
  EXPECT_EQ(normalize_line(t, "grab the lamp"), "SEIZE THE TORCH");
  t.synonyms.count = 0;
  EXPECT_EQ(normalize_line(t, "grab the lamp"), "GRAB THE LAMP");
}

TEST(Normalize, LinesAreCutTo79Characters) {
  // Replacements can make the mapped line longer than the typed one.
  const WordTables t = tables({"X ABCDEFGHIJKLMNOPQRST\n"}, {});
  std::string typed;
  for (int i = 0; i < 10; ++i) typed += "x ";
  std::string canonical = normalize_line(t, typed);
  // Three whole replacements and the first 16 letters of the fourth.
  EXPECT_EQ(canonical,
            "ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKLMNOPQRST ABCDEFGHIJKLMNOP");
  EXPECT_EQ(canonical.size(), MAX_LINE_LENGTH);
}

TEST(Normalize, KeepAlphanumerics) {
  std::string text = "a-b C\t9\n\r\xFF!";
  keep_alphanumerics(text);
  EXPECT_EQ(text, "ab C9");
}

}  // namespace
}  // namespace kadrune
