#include "text/normalize.h"

#include "text/ascii.h"

namespace kadrune {

namespace {

// Only the space separates words: every further space (leading, doubled or
// trailing) gives an empty word, and an empty line gives one empty word.
template <typename Use>
void for_each_word(std::string_view line, Use use) {
  for (;;) {
    std::size_t space = line.find(' ');
    use(line.substr(0, space));
    if (space == std::string_view::npos) return;
    line.remove_prefix(space + 1);
  }
}

void append_bounded(std::string& out, std::string_view text) {
  if (out.size() >= MAX_LINE_LENGTH) return;
  out.append(text.substr(0, MAX_LINE_LENGTH - out.size()));
}

bool kept(char c) { return is_ascii_alphanumeric(c) || c == ' '; }

// The word upper-cased and kept to letters, digits and spaces, into a
// buffer at least as long as the word.
std::string_view filtered_upper(std::string_view word, char* buffer) {
  std::size_t n = 0;
  for (char c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (kept(c)) buffer[n++] = c;
  }
  return {buffer, n};
}

// The replacement of a filtered word: the entry text after its key's space,
// as stored, when the key is the word; none when no entry has it. A word
// holds no space, so its key matches when the entry begins with the word
// and a space follows.
bool answers_to(const std::string& entry, std::string_view word) {
  return entry.size() > word.size() && entry[word.size()] == ' ' &&
         std::string_view(entry).substr(0, word.size()) == word;
}

// The entries are found by their keys, the text before their first space:
// an entry with no space answers to no word.
const std::string* synonym_entry(const SynonymTable& table, std::string_view word) {
  auto same = [&](std::int16_t i, std::string_view w) {
    return answers_to(table.entries[static_cast<std::size_t>(i)], w);
  };
  if (table.by_key.stale(table.entries.revision(), table.count)) {
    table.by_key.start(table.entries.revision(), table.count);
    for (std::int16_t i = 0; i < table.count; ++i) {
      const std::string& entry = table.entries[static_cast<std::size_t>(i)];
      std::size_t space = entry.find(' ');
      if (space != std::string::npos)
        table.by_key.add(std::string_view(entry).substr(0, space), i, same);
    }
  }
  std::int16_t found = table.by_key.find(word, same);
  return found < 0 ? nullptr : &table.entries[static_cast<std::size_t>(found)];
}

// Appends the word's replacement (or the filtered word itself) kept to
// letters, digits and spaces, as the passes append a looked-up word. Words
// and replacements up to the length of a typed line are worked on in place.
template <typename Keep>
void append_looked_up(const SynonymTable& table, std::string_view word, Keep keep) {
  if (word.size() > MAX_LINE_LENGTH) {
    std::string copy(word);
    std::string r = lookup_synonym(table, copy);
    keep_alphanumerics(r);
    keep(std::string_view(r));
    return;
  }
  char filtered_buffer[MAX_LINE_LENGTH];
  std::string_view filtered = filtered_upper(word, filtered_buffer);
  const std::string* entry = synonym_entry(table, filtered);
  if (!entry) {
    keep(filtered);
    return;
  }
  std::string_view replacement = std::string_view(*entry).substr(filtered.size() + 1);
  if (replacement.size() > MAX_LINE_LENGTH) {
    std::string r(replacement);
    keep_alphanumerics(r);
    keep(std::string_view(r));
    return;
  }
  char buffer[MAX_LINE_LENGTH];
  std::size_t n = 0;
  for (char c : replacement) {
    if (kept(c)) buffer[n++] = c;
  }
  keep(std::string_view(buffer, n));
}

}  // namespace

void keep_alphanumerics(std::string& text) {
  std::size_t n = 0;
  for (char c : text) {
    if (kept(c)) text[n++] = c;
  }
  text.resize(n);
}

std::string lookup_synonym(const SynonymTable& table, std::string& word) {
  upper_case_ascii(word);
  keep_alphanumerics(word);
  const std::string* entry = synonym_entry(table, word);
  return entry ? entry->substr(word.size() + 1) : word;
}

// The entries are found by what is left of them kept to letters, digits
// and spaces.
bool is_noise_word(const NoiseWordTable& table, std::string_view word) {
  auto same = [&](std::int16_t i, std::string_view w) {
    return table.kept_words[static_cast<std::size_t>(i)] == w;
  };
  if (table.by_word.stale(table.entries.revision(), table.count)) {
    table.by_word.start(table.entries.revision(), table.count);
    for (std::int16_t i = 0; i < table.count; ++i) {
      std::string& kept_word = table.kept_words[static_cast<std::size_t>(i)];
      kept_word = table.entries[static_cast<std::size_t>(i)];
      keep_alphanumerics(kept_word);
      table.by_word.add(kept_word, i, same);
    }
  }
  return table.by_word.find(word, same) >= 0;
}

std::string map_synonyms(const SynonymTable& table, std::string_view line) {
  std::string out;
  for_each_word(line, [&](std::string_view word) {
    append_looked_up(table, word, [&](std::string_view r) {
      append_bounded(out, r);
      append_bounded(out, " ");
    });
  });
  return out;
}

std::string drop_noise_words(const WordTables& tables, std::string_view line) {
  std::string out;
  for_each_word(line, [&](std::string_view word) {
    // A word of the mapped line that is itself a key is replaced a second
    // time here; that replacement is filtered like the first, so its line
    // feed and punctuation never reach the command.
    append_looked_up(tables.synonyms, word, [&](std::string_view r) {
      if (is_noise_word(tables.noise_words, r)) return;
      append_bounded(out, r);
      append_bounded(out, " ");
    });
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
