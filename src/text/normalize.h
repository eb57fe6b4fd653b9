// Normalization of typed lines: synonyms replaced, noise words dropped,
// spaces collapsed, and every word upper-cased and stripped to letters and
// digits on the way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kadrune {

class DataDirectory;
class Console;
class ScrambleKey;

inline constexpr std::size_t MAX_SYNONYMS = 100;
inline constexpr std::size_t MAX_NOISE_WORDS = 45;
// A typed line and each line built from it hold at most 79 characters.
inline constexpr std::size_t MAX_LINE_LENGTH = 79;
// A noise entry is held in 15 bytes: 13 characters, its line feed, the NUL.
inline constexpr std::size_t NOISE_ENTRY_LENGTH = 14;

// The entries of a word table. Any access that may change an entry counts
// as a change: what is worked out from the entries is worked out again.
template <std::size_t N>
class WordEntries {
 public:
  std::string& operator[](std::size_t i) {
    ++revision_;
    return entries_[i];
  }
  const std::string& operator[](std::size_t i) const { return entries_[i]; }
  std::uint64_t revision() const { return revision_; }

 private:
  std::array<std::string, N> entries_;
  std::uint64_t revision_ = 0;
};

// Where the entries of a word table are found by the word they answer to,
// without a scan of the table: a small hash table of entry numbers, worked
// out again when the entries or the count have changed since.
class WordIndex {
 public:
  static constexpr std::size_t SLOTS = 256;  // more than twice the largest table
  // True when the index must be built again for these entries.
  bool stale(std::uint64_t revision, std::int16_t count) const {
    return revision != revision_ || count != count_;
  }
  void start(std::uint64_t revision, std::int16_t count) {
    revision_ = revision;
    count_ = count;
    slots_.fill(EMPTY);
  }
  // Adds entry i under word, unless an earlier entry answers to it.
  template <typename Same>
  void add(std::string_view word, std::int16_t i, Same same) {
    std::size_t slot = hash(word);
    for (; slots_[slot] != EMPTY; slot = (slot + 1) % SLOTS) {
      if (same(slots_[slot], word)) return;
    }
    slots_[slot] = i;
  }
  // The first entry that answers to word; -1 when none does.
  template <typename Same>
  std::int16_t find(std::string_view word, Same same) const {
    for (std::size_t slot = hash(word); slots_[slot] != EMPTY; slot = (slot + 1) % SLOTS) {
      if (same(slots_[slot], word)) return slots_[slot];
    }
    return -1;
  }

 private:
  static constexpr std::int16_t EMPTY = -1;
  static std::size_t hash(std::string_view word) {
    std::uint32_t h = 2166136261u;
    for (char c : word) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return (h ^ (h >> 16)) % SLOTS;
  }
  std::array<std::int16_t, SLOTS> slots_{};
  std::uint64_t revision_ = ~std::uint64_t{0};
  std::int16_t count_ = -1;
};

// Each entry is a General.DAT line as read, line feed included: the key is
// the text before the first space, the replacement everything after it.
struct SynonymTable {
  WordEntries<MAX_SYNONYMS> entries;
  std::int16_t count = 0;
  mutable WordIndex by_key;
};

// Each entry is a Trash.DAT line as read, line feed included.
struct NoiseWordTable {
  WordEntries<MAX_NOISE_WORDS> entries;
  std::int16_t count = 0;
  // By the entry kept to letters, digits and spaces, which is what a word
  // is compared with.
  mutable WordIndex by_word;
  mutable std::array<std::string, MAX_NOISE_WORDS> kept_words;
};

struct WordTables {
  SynonymTable synonyms;
  NoiseWordTable noise_words;
};

// Keeps letters, digits and the space, in order; drops every other byte.
void keep_alphanumerics(std::string& text);

// Upper-cases and filters word in place, then returns its replacement from
// the table (as stored, line feed included), or the word itself.
std::string lookup_synonym(const SynonymTable& table, std::string& word);

bool is_noise_word(const NoiseWordTable& table, std::string_view word);

// The three passes, each building its output from empty. Outputs are cut to
// MAX_LINE_LENGTH characters.
std::string map_synonyms(const SynonymTable& table, std::string_view line);
std::string drop_noise_words(const WordTables& tables, std::string_view line);
std::string collapse_spaces(std::string_view line);

// All three passes in order: the canonical form of a typed line.
std::string normalize_line(const WordTables& tables, std::string_view line);

}  // namespace kadrune
