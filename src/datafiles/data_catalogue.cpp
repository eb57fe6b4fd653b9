/*
 * Words the messages for a full table and an overlong line from a catalogue row, and checks the
 * order of the rows at compile time.
 */
#include "datafiles/data_catalogue.h"

namespace kadrune {

namespace {

// Row i must hold kind i, RoomTotal at 0 and Items at 3; a misplaced row stops the build.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < std::size(DATA_FILES); ++i) {
    if (static_cast<std::size_t>(DATA_FILES[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "catalogue_entry() finds a row by its kind");

}  // namespace

std::string table_full_message(const DataFileEntry& file_info) {
  return "more than " + std::to_string(file_info.capacity) + " " + std::string(file_info.entries) +
         "; " + std::string(file_info.when_full);
}

std::string long_line_message(const DataFileEntry& file_info) {
  return "line longer than " + std::to_string(file_info.longest_line()) + " characters; " +
         std::string(file_info.when_long);
}

}  // namespace kadrune
