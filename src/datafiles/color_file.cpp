#include "datafiles/color_file.h"

#include <array>

#include "datafiles/data_loading.h"

namespace kadrune {

ScreenColors load_screen_colors(const LoadContext& context) {
  ScreenColors colors;
  constexpr const DataFileEntry& file_info = catalogue_entry(DataFileKind::Colors);
  if (!context.data.exists(file_info.name)) return colors;
  // The file is only ever read, so a read-only Color.DAT works as well; one
  // that exists but cannot be opened at all counts as absent.
  std::optional<DataFile> file = open_data_file(context, file_info.name);
  if (!file) {
    context.warn("Color.DAT: the file cannot be opened; the screen stays plain\n");
    return colors;
  }
  std::string* members[] = {&colors.status, &colors.highlight, &colors.input, &colors.normal};
  // Four fixed reads; the end-of-file indicator is not looked at, and a read
  // that finds nothing leaves its (empty) buffer as it was.
  for (std::string* member : members) {
    std::array<char, file_info.read_size> buffer{};
    read_text_line(*file, buffer);
    descramble_line(buffer.data(), context.key);
    cut_line_end(buffer.data());
    *member = buffer.data();
  }
  return colors;
}

}  // namespace kadrune
