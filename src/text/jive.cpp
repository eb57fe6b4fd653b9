/*
 * Rewrites a text by cutting it into runs of letters and digits and passing each run through two
 * lookup tables. jive_text does the cutting and copies everything between the runs unchanged.
 * jive_word looks for a whole-word match first and for a known ending after that. The tail is
 * picked from the finished result, not from the text passed in. No state is kept between calls, so
 * the same text gives the same result.
 */
#include "text/jive.h"

#include "text/ascii.h"

namespace kadrune {

namespace {

// Keys must be upper case, since jive_word compares them with an upper-cased copy of the word.
struct JiveRow {
  const char* key;
  const char* replacement;
};

// Whole words, tried in this order before any ending.
constexpr JiveRow WHOLE_WORDS[] = {
    {"ASK", "axe"},
    {"BELIEVE", "dig"},
    {"SOME", "some o'"},
    {"COMPUTER", "clunker"},
    {"JUST", "jes'"},
    {"BECAUSE", "cuz"},
    {"THEY", "dey"},
    {"OK", "right on"},
    {"ANY", "any ol'"},
    {"THEM", "dem"},
    {"HOME", "crib"},
    {"YOUR", "yo'"},
    {"YOU", "ya"},
    {"TO", "t'"},
    {"HAVE", "gots"},
    {"OF", "o'"},
    {"FROM", "fum"},
    {"CAN", "kin"},
    {"THERE", "dere"},
    {"THEN", "den"},
    {"GOOD", "fine"},
    {"NOT", "ain't"},
    {"ARE", "be"},
    {"AM", "be"},
    {"IS", "be"},
    {"KNEW", "knowed"},
    {"WHITE", "pale"},
    {"TALK", "rap"},
    {"LIKE", "dig"},
    {"MAN", "dude"},
    {"MR", "dude"},
    {"MONEY", "bread"},
    {"MY", "mah"},
    {"MINE", "mah own"},
    {"NAME", "handle"},
    {"GREAT", "fly"},
    {"OPEN", "crack"},
    {"PEOPLE", "folks"},
    {"STUDENT", "cat"},
    {"POLICE", "fuzz"},
    {"BLACK", "dark"},
    {"THE", "da"},
    {"LOOK", "peep"},
    {"SO", "so's"},
    {"SOMETHING", "somethin'"},
    {"INTERESTING", "far out"},
    {"STEAL", "lift"},
    {"THING", "dodad"},
    {"GET", "git"},
    {"WANT", "wanna"},
    {"THAT", "dat"},
    {"THIS", "dis"},
    {"WAS", "wuz"},
    {"PRINCESS", "foxy lady"},
    {"WRITE", "scribble"},
    {"GIRL", "chick"},
    {"TARVEN", "joint"},
    {"A", "some"},
};
static_assert(std::size(WHOLE_WORDS) == 58);

// Endings, tried in this order after the whole words.
constexpr JiveRow ENDINGS[] = {
    {"ER", "a'"}, {"ING", "in'"}, {"TION", "shun"}, {"OR", "o'"}, {"OW", "a'"},
};

// The index is a remainder by 5 taken in add_jive_tail, so the number of tails and that divisor
// must change together.
constexpr const char* TAILS[] = {
    "  Dig dat!", "  What it is, Mama!", "  Sheeiit.", "  Right on!", "  Yah know.",
};

}  // namespace

void match_capital(std::string& replacement, std::string_view word) {
  if (word.empty() || replacement.empty()) return;
  if (word[0] >= 'A' && word[0] <= 'Z' && replacement[0] >= 'a' && replacement[0] <= 'z') {
    replacement[0] = static_cast<char>(replacement[0] - 'a' + 'A');
  }
}

// The first matching row wins, so "Something" becomes "Somethin'" through its own row before the
// ING ending is tried. A word that matches nothing keeps its case.
void jive_word(std::string& word) {
  const std::string u = upper_cased(word);
  for (const JiveRow& row : WHOLE_WORDS) {
    if (u != row.key) continue;
    std::string copy = row.replacement;
    match_capital(copy, word);
    word = copy;
    return;
  }
  // Only an ending's first occurrence counts, and only when it ends the word.
  for (const JiveRow& row : ENDINGS) {
    std::string_view ending = row.key;
    // "SINGING" has its first ING at 1, and 1 + 3 is not 7, so it stays as it is. "Walking"
    // matches at 4 and becomes "walkin'": this path lower-cases the whole word and does not
    // restore the capital.
    std::size_t at = u.find(ending);
    if (at == std::string::npos || at + ending.size() != u.size()) continue;
    word = lower_cased(u.substr(0, at) + row.replacement);
    return;
  }
}

void add_jive_tail(std::string& text) {
  // A text of five characters has its terminating NUL there, value 0; so
  // has a shorter one, whose sixth byte lies beyond its end.
  int c = text.size() > 5 ? static_cast<signed char>(text[5]) : 0;
  // The remainder takes the sign of the byte: 'o' is 111 and picks tail 1, while a negative byte
  // such as -1 gives -1 and adds no tail.
  int r = c % 5;
  if (r >= 0) text += TAILS[r];
}

std::string jive_text(std::string_view text) {
  if (text.size() < 3) return std::string(text);
  std::string result, word, other;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (is_ascii_alphanumeric(c)) {
      result += other;
      other.clear();
      word += c;
    } else {
      if (!word.empty()) {
        jive_word(word);
        result += word;
        word.clear();
      }
      other += c;
    }
  }
  // At most one of word and other is filled here, since starting either one flushes the other, so
  // appending both keeps the order of the text.
  if (!word.empty()) jive_word(word);
  result += word;
  result += other;
  // The length is measured after translation and before the tail, so the finished text may exceed
  // 64 characters.
  if (result.size() <= 64 && result.find('\n') == std::string::npos) add_jive_tail(result);
  return result;
}

}  // namespace kadrune
