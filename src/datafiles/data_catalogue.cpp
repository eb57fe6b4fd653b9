#include "datafiles/data_catalogue.h"

namespace kadrune {

namespace {

constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < std::size(DATA_FILES); ++i) {
    if (static_cast<std::size_t>(DATA_FILES[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "data_file_spec() finds a row by its kind");

}  // namespace

std::string table_full_message(const DataFileSpec& spec) {
  return "more than " + std::to_string(spec.capacity) + " " + std::string(spec.entries) + "; " +
         std::string(spec.when_full);
}

std::string long_line_message(const DataFileSpec& spec) {
  return "line longer than " + std::to_string(spec.longest_line()) + " characters; " +
         std::string(spec.when_long);
}

}  // namespace kadrune
