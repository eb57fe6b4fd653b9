// Opening data files for the loaders, and reporting faults in them.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/load_context.h"

namespace kadrune {

// A data file the game cannot run without is missing or unreadable.
class StartupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens a data file the game cannot run without; throws StartupError naming
// the file when it cannot be opened.
DataFile open_required_data_file(const LoadContext& context, std::string_view name);

// Opens a data file that may be absent; none when it cannot be opened.
std::optional<DataFile> open_data_file(const LoadContext& context, std::string_view name);

// A file of a kind that has no table to fill (Init.DAT, a text page) is
// read to its end, and so may hold no more than MAX_DATA_FILE_BYTES: true
// when the file opened is larger, and is not to be read.
bool too_large_to_read(const DataFile& data, const DataFileEntry& file_info);
// "is larger than 16 MiB, the most the engine reads of such a file"
std::string too_large_message();

// Tells the author when a disk error cut the file short.
void report_read_failure(const LoadContext& context, std::string_view file, const DataFile& data);

// Tells the author about a fault in a data file, as "file:line: message".
void report_data_fault(const LoadContext& context, std::string_view file, int line,
                       std::string_view message);

// Keeps a table's loader within the table's capacity: the first line that
// finds the table full is reported, once per load, and no line after it is
// admitted.
class TableLimit {
 public:
  // The message is put together only for a table that is full.
  TableLimit(std::string_view file, const DataFileEntry& file_info)
      : file_(file), file_info_(file_info) {}
  bool admits(const LoadContext& context, const DataLine& line, std::size_t count);

 private:
  std::string_view file_;
  const DataFileEntry& file_info_;
  bool told_ = false;
};

// The loop every table loader shares: opens the required file, hands each
// line that fits the table to `fill` with the index of the record it fills,
// and keeps the count. The first line beyond the capacity is reported and
// ends the reading. Every piece of a line too long for the read size is
// reported where the catalogue says what becomes of it.
void load_table(const LoadContext& context, const DataFileEntry& file_info, std::int16_t& count,
                const std::function<void(const DataLine& line, std::size_t index)>& fill);

}  // namespace kadrune
