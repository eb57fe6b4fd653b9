/*
 * Fills the synonym and noise-word tables from their data files, one entry per admitted line in
 * file order. Each loader sets the count to 0 first, so loading again overwrites the entries from
 * the start.
 */
#include "text/word_lists.h"

#include <cstring>

#include "datafiles/data_loading.h"
#include "engine.h"

namespace kadrune {

void load_synonyms(Engine& engine) {
  SynonymTable& table = engine.words.synonyms;
  table.count = 0;
  DataFile file = open_required_data_file(engine, "General.DAT");
  TableLimit limit("General.DAT", MAX_SYNONYMS, "more than 100 synonyms; the rest are ignored");
  for_each_data_line(file, SYNONYM_READ_SIZE, engine.options.key, [&](const DataLine& line) {
    // A piece is only reported; it still goes on to the limit check and can become an entry of its
    // own.
    if (line.is_piece) {
      report_data_fault(engine, "General.DAT", line.number,
                        "line longer than 22 characters; it is read in pieces");
    }
    if (!limit.admits(engine, line, static_cast<std::size_t>(table.count))) return;
    // Access through the non-const operator[] raises the revision, which makes the next lookup
    // rebuild its index.
    table.entries[table.count].assign(line.text);
    ++table.count;
  });
}

void load_noise_words(Engine& engine) {
  NoiseWordTable& table = engine.words.noise_words;
  table.count = 0;
  DataFile file = open_required_data_file(engine, "Trash.DAT");
  TableLimit limit("Trash.DAT", MAX_NOISE_WORDS, "more than 45 noise words; the rest are ignored");
  for_each_data_line(file, NOISE_WORD_READ_SIZE, engine.options.key, [&](const DataLine& line) {
    if (!limit.admits(engine, line, static_cast<std::size_t>(table.count))) return;
    // An entry holds 15 bytes: a longer line keeps what fits.
    std::string entry(line.text);
    // Thirteen characters and a line feed make 14 bytes and fit. A longer line loses its line
    // feed, which is harmless because words are compared with a filtered copy.
    if (entry.size() > NOISE_ENTRY_LENGTH) {
      report_data_fault(engine, "Trash.DAT", line.number,
                        "noise word longer than 13 characters; it is cut to 14");
      entry.resize(NOISE_ENTRY_LENGTH);
    }
    table.entries[table.count] = entry;
    ++table.count;
  });
}

}  // namespace kadrune
