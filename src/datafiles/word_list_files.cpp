/*
 * Fills the synonym and noise-word tables through the shared load_table loop, to which each loader
 * gives a catalogue entry, the table's count and a function that stores one line at its index.
 */
#include "datafiles/word_list_files.h"

#include "datafiles/data_loading.h"

namespace kadrune {

void load_synonyms(const LoadContext& context, SynonymTable& table) {
  load_table(
      context, catalogue_entry(DataFileKind::Synonyms), table.count,
      [&](const DataLine& line, std::size_t index) { table.entries[index].assign(line.text); });
}

void load_noise_words(const LoadContext& context, NoiseWordTable& table) {
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::NoiseWords);
  load_table(context, file_info, table.count, [&](const DataLine& line, std::size_t index) {
    // An entry holds 15 bytes: a longer line keeps what fits.
    std::string entry(line.text);
    if (entry.size() > NOISE_ENTRY_LENGTH) {
      // The long line is reported but still stored, so its index is not left without an entry.
      report_data_fault(context, file_info.name, line.number,
                        "noise word longer than 13 characters; it is cut to 14");
      entry.resize(NOISE_ENTRY_LENGTH);
    }
    table.entries[index] = entry;
  });
}

}  // namespace kadrune
