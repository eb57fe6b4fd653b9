/*
 * Loads the named flags, then sets, adjusts and tests them by scanning the records in use. Records
 * sharing a name change together, and a test succeeds when one of them matches. Values are kept as
 * raw bytes; only the test reads them as signed.
 */
#include "script/puzzle_flags.h"

#include <cstring>

#include "datafiles/data_loading.h"
#include "engine.h"
#include "text/ascii.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

template <typename Change>
void for_each_flag(PuzzleTable& flags, std::string_view name, Change change) {
  for (std::int16_t i = 0; i < flags.puzzle_flag_count; ++i) {
    if (field_holds(flags.records[i].name, name)) change(flags.records[i]);
  }
}

std::uint8_t low_byte(int number) { return static_cast<std::uint8_t>(number & 0xFF); }

}  // namespace

// The name fills bytes 0 to 14 whole, with no terminator added, and the value takes byte 15.
std::array<unsigned char, PUZZLE_FLAG_SIZE> PuzzleFlag::encode() const {
  std::array<unsigned char, PUZZLE_FLAG_SIZE> image{};
  std::memcpy(&image[0], name.data(), name.size());
  image[VALUE_AT] = value;
  return image;
}

PuzzleFlag PuzzleFlag::decode(const unsigned char* image) {
  PuzzleFlag flag;
  std::memcpy(flag.name.data(), &image[0], flag.name.size());
  flag.value = image[VALUE_AT];
  return flag;
}

void load_puzzle_flags(Engine& engine) {
  PuzzleTable& flags = engine.puzzles;
  const DataFileEntry& file_info = catalogue_entry(DataFileKind::PuzzleFlags);
  flags.fixed.renew();
  load_table(engine, file_info, flags.puzzle_flag_count,
             [&](const DataLine& line, std::size_t index) {
               // The whole line is the name, spaces and all; there is no start value.
               std::string name(line.text);
               // Stored in capitals because the setters upper-case the name they look for.
               upper_case_ascii(name);
               cut_line_end(name);
               PuzzleFlag& flag = flags.records[index];
               // A name that store_text refuses is reported, but loading goes on and the record
               // still gets its zero value.
               if (!store_text(flag.name, name)) {
                 report_data_fault(engine, file_info.name, line.number,
                                   cut_to_fit<decltype(flag.name)>("flag name"));
               }
               flag.value = 0;
             });
}

void set_puzzle_flag(PuzzleTable& flags, std::string name, std::int16_t number) {
  upper_case_ascii(name);
  for_each_flag(flags, name, [&](PuzzleFlag& f) { f.value = low_byte(number); });
}

void add_to_puzzle_flag(PuzzleTable& flags, std::string name, std::int16_t delta) {
  upper_case_ascii(name);
  // The sum is worked out as int and then cut: 250 + 10 = 260 is kept as 4, and 3 - 5 = -2 as 254.
  for_each_flag(flags, name, [&](PuzzleFlag& f) { f.value = low_byte(f.value + delta); });
}

// The name is compared as given, without upper-casing, and number is not narrowed: a flag set to
// 200 reads back as -56, so testing for 200 gives 0.
int puzzle_flag_equals(const PuzzleTable& flags, std::string_view name, std::int16_t number) {
  for (std::int16_t i = 0; i < flags.puzzle_flag_count; ++i) {
    const PuzzleFlag& f = flags.records[i];
    if (field_holds(f.name, name) && static_cast<std::int8_t>(f.value) == number) return 1;
  }
  return 0;
}

}  // namespace kadrune
