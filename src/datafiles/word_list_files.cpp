#include "datafiles/word_list_files.h"

#include "datafiles/data_loading.h"
#include "engine.h"

namespace kadrune {

void load_synonyms(Engine& engine) {
  SynonymTable& table = engine.words.synonyms;
  load_table(engine, "General.DAT", SYNONYM_READ_SIZE, MAX_SYNONYMS,
             "more than 100 synonyms; the rest are ignored", table.count,
             [&](const DataLine& line, std::size_t index) {
               if (line.is_piece) {
                 report_data_fault(engine, "General.DAT", line.number,
                                   "line longer than 22 characters; it is read in pieces");
               }
               table.entries[index].assign(line.text);
             });
}

void load_noise_words(Engine& engine) {
  NoiseWordTable& table = engine.words.noise_words;
  load_table(engine, "Trash.DAT", NOISE_WORD_READ_SIZE, MAX_NOISE_WORDS,
             "more than 45 noise words; the rest are ignored", table.count,
             [&](const DataLine& line, std::size_t index) {
               // An entry holds 15 bytes: a longer line keeps what fits.
               std::string entry(line.text);
               if (entry.size() > NOISE_ENTRY_LENGTH) {
                 report_data_fault(engine, "Trash.DAT", line.number,
                                   "noise word longer than 13 characters; it is cut to 14");
                 entry.resize(NOISE_ENTRY_LENGTH);
               }
               table.entries[index] = entry;
             });
}

}  // namespace kadrune
