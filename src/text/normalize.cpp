#include "text/normalize.h"

#include <functional>

#include "text/ascii.h"

namespace kadrune {

namespace {

// Only the space separates words: every further space (leading, doubled or
// trailing) gives an empty word, and an empty line gives one empty word.
void for_each_word(std::string_view line, const std::function<void(std::string)>& use) {
  std::string word;
  for (char c : line) {
    if (c == ' ') {
      use(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  use(word);
}

void append_bounded(std::string& out, std::string_view text) {
  if (out.size() >= MAX_LINE_LENGTH) return;
  out.append(text.substr(0, MAX_LINE_LENGTH - out.size()));
}

}  // namespace

void keep_alphanumerics(std::string& text) {
  std::string kept;
  for (char c : text) {
    if (is_ascii_alphanumeric(c) || c == ' ') kept.push_back(c);
  }
  text = kept;
}

std::string lookup_synonym(const SynonymTable& table, std::string& word) {
  upper_case_ascii(word);
  keep_alphanumerics(word);
  for (std::int16_t i = 0; i < table.count; ++i) {
    const std::string& entry = table.entries[i];
    std::size_t space = entry.find(' ');
    if (space == std::string::npos) continue;  // no key: matches nothing
    if (std::string_view(entry).substr(0, space) == word) return entry.substr(space + 1);
  }
  return word;
}

bool is_noise_word(const NoiseWordTable& table, std::string_view word) {
  for (std::int16_t i = 0; i < table.count; ++i) {
    std::string entry = table.entries[i];
    keep_alphanumerics(entry);
    if (entry == word) return true;
  }
  return false;
}

std::string map_synonyms(const SynonymTable& table, std::string_view line) {
  std::string out;
  for_each_word(line, [&](std::string word) {
    std::string r = lookup_synonym(table, word);
    keep_alphanumerics(r);
    append_bounded(out, r);
    append_bounded(out, " ");
  });
  return out;
}

std::string drop_noise_words(const WordTables& tables, std::string_view line) {
  std::string out;
  for_each_word(line, [&](std::string word) {
    std::string r = lookup_synonym(tables.synonyms, word);
    // A word of the mapped line that is itself a key is replaced a second
    // time here; that replacement is filtered like the first, so its line
    // feed and punctuation never reach the command.
    keep_alphanumerics(r);
    if (is_noise_word(tables.noise_words, r)) return;
    append_bounded(out, r);
    append_bounded(out, " ");
  });
  return out;
}

std::string collapse_spaces(std::string_view line) {
  std::string out;
  bool spaces = false;
  for (char c : line) {
    if (c == ' ') {
      spaces = true;
      continue;
    }
    if (spaces) out.push_back(' ');
    spaces = false;
    out.push_back(c);
  }
  return out;
}

std::string normalize_line(const WordTables& tables, std::string_view line) {
  std::string mapped = map_synonyms(tables.synonyms, line);
  std::string noise_free = drop_noise_words(tables, mapped);
  return collapse_spaces(noise_free);
}

}  // namespace kadrune
