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

// Each entry is a General.DAT line as read, line feed included: the key is
// the text before the first space, the replacement everything after it.
struct SynonymTable {
  std::array<std::string, MAX_SYNONYMS> entries;
  std::int16_t count = 0;
};

// Each entry is a Trash.DAT line as read, line feed included.
struct NoiseWordTable {
  std::array<std::string, MAX_NOISE_WORDS> entries;
  std::int16_t count = 0;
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
