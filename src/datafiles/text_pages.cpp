/*
 * Pages for DIS pass through one buffer: each read overwrites it, then descrambles it in place.
 */
#include "datafiles/text_pages.h"

#include <string>

#include "datafiles/data_loading.h"

namespace kadrune {

std::optional<TextPage> TextPage::open(const LoadContext& context, std::string_view name) {
  std::optional<DataFile> file = open_data_file(context, name);
  if (!file) {
    context.warn(std::string(name) + ": the text file named by DIS cannot be opened\n");
    return std::nullopt;
  }
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::TextPage);
  if (too_large_to_read(*file, file_info)) {
    context.warn(std::string(name) + ": the text file named by DIS " + too_large_message() +
                 "; nothing of it is shown\n");
    return std::nullopt;
  }
  return TextPage(context, name, std::move(*file));
}

std::optional<std::string_view> TextPage::read_line() {
  read_text_line(file_, buffer_);
  descramble_line(buffer_.data(), context_.key);
  if (file_.eof()) return std::nullopt;
  // The view points into buffer_, so the next read_line() changes its text; a caller that needs it
  // longer must copy it.
  return std::string_view(buffer_.data());
}

// Qualified, since the member's own name hides the free function here.
void TextPage::report_read_failure() const { kadrune::report_read_failure(context_, name_, file_); }

}  // namespace kadrune
