#include "datafiles/text_pages.h"

#include <array>
#include <string>

#include "datafiles/data_loading.h"
#include "engine.h"
#include "text/jive.h"

namespace kadrune {

void more_pause(Engine& engine) {
  engine.print_control(engine.colors.highlight);
  engine.print("[More]");
  engine.print_control(engine.colors.normal);
  if (!engine.console.read_key()) engine.end_of_input();
  engine.print_control("\b\b\b\b\b\b      \b\b\b\b\b\b");
}

void type_text_file(Engine& engine, std::string_view name) {
  // Opening a page, found or not, costs the turn's budget more than a
  // line; a spent budget opens nothing.
  if (!engine.budget.take(CommandBudget::PAGE_OPENING_STEPS)) return;
  std::optional<DataFile> file = open_data_file(engine, name);
  if (!file) {
    engine.warn(std::string(name) + ": the text file named by DIS cannot be opened\n");
    return;
  }
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::TextPage);
  if (too_large_to_read(*file, file_info)) {
    engine.warn(std::string(name) + ": the text file named by DIS " + too_large_message() +
                "; nothing of it is shown\n");
    return;
  }
  std::array<char, catalogue_entry(DataFileKind::TextPage).read_size> buffer{};
  // The pause comes before the read, so it falls after 22 printed lines
  // and then after every further 23, even when the read finds the end.
  int reads_since_pause = 0;
  while (!file->eof()) {
    // Every read is a piece of the turn's budget; a spent budget ends the
    // page here, with no pause.
    if (!engine.budget.take(CommandBudget::PAGE_LINE_STEPS)) break;
    if (++reads_since_pause == 23) {
      reads_since_pause = 0;
      more_pause(engine);
    }
    read_text_line(*file, buffer);
    descramble_line(buffer.data(), engine.options.key);
    if (file->eof()) break;
    if (!engine.jive_mode) {
      engine.print(buffer.data());
      continue;
    }
    const std::string_view line(buffer.data());
    if (!engine.budget.take(CommandBudget::JIVE_BYTE_STEPS * static_cast<long>(line.size()))) break;
    engine.print(jive_text(line));
  }
  report_read_failure(engine, name, *file);
}

}  // namespace kadrune
