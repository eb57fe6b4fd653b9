// Long texts kept in data files of their own, one file a page, read a line
// at a time for the scripts' DIS, which types them to the screen.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/load_context.h"

namespace kadrune {

class TextPage {
 public:
  // The page of that name, opened; none when it cannot be opened or is too
  // large to be read, and the author is told which on the warning channel.
  static std::optional<TextPage> open(const LoadContext& context, std::string_view name);

  // A read found the end of the page.
  bool at_end() const { return file_.eof(); }
  // One read: a line, or as much of a long line as one read takes,
  // descrambled, its line end kept, up to the first NUL. None when the
  // read finds the end; a last line without a line end is never given.
  std::optional<std::string_view> read_line();
  // Tells the author when a disk error cut the page short.
  void report_read_failure() const;

 private:
  TextPage(const LoadContext& context, std::string_view name, DataFile file)
      : context_(context), name_(name), file_(std::move(file)) {}

  LoadContext context_;
  std::string name_;
  DataFile file_;
  std::array<char, catalogue_entry(DataFileKind::TextPage).read_size> buffer_{};
};

}  // namespace kadrune
