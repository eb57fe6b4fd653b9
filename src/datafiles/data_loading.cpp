/*
 * Opens data files and runs the shared loop that fills a table from one, turning faults into
 * warnings or, when a required file cannot be opened, into an exception. For each descrambled line
 * load_table asks a TableLimit for room, then calls the caller's fill. The count ties these
 * together: it is the next record's index and the number the limit tests.
 */
#include "datafiles/data_loading.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace kadrune {

DataFile open_required_data_file(const LoadContext& context, std::string_view name) {
  auto source = context.data.open(name);
  if (!source) {
    throw StartupError("cannot open the data file " + std::string(name) + ": " + source.reason());
  }
  return DataFile(std::move(*source));
}

std::optional<DataFile> open_data_file(const LoadContext& context, std::string_view name) {
  auto source = context.data.open(name);
  if (!source) return std::nullopt;
  return DataFile(std::move(*source));
}

bool too_large_to_read(const DataFile& data, const DataFileEntry& file_info) {
  if (file_info.capacity != 0) return false;  // read only as far as its table goes
  std::optional<FileStamp> stamp = data.stamp();
  // A size below zero counts as 0, since the cast would make it huge. A file of exactly the limit
  // still passes, and so does one without a stamp.
  return stamp && static_cast<std::uint64_t>(std::max<std::int64_t>(stamp->size, 0)) >
                      file_info.most_bytes_used();
}

std::string too_large_message() {
  return "is larger than " + std::to_string(MAX_DATA_FILE_BYTES >> 20) +
         " MiB, the most the engine reads of such a file";
}

void report_data_fault(const LoadContext& context, std::string_view file, int line,
                       std::string_view message) {
  std::string text(file);
  text += ':';
  text += std::to_string(line);
  text += ": ";
  text += message;
  text += '\n';
  context.warn(text);
}

void report_read_failure(const LoadContext& context, std::string_view file, const DataFile& data) {
  if (data.read_failed()) {
    context.warn(std::string(file) + ": a disk error cut the file short\n");
  }
}

// Here count is the number of records already stored: with a capacity of 70, the line that arrives
// at count 70 is the 71st and is refused.
bool TableLimit::admits(const LoadContext& context, const DataLine& line, std::size_t count) {
  if (count < file_info_.capacity) return true;
  if (!told_) report_data_fault(context, file_, line.number, table_full_message(file_info_));
  told_ = true;
  return false;
}

void load_table(const LoadContext& context, const DataFileEntry& file_info, std::int16_t& count,
                const std::function<void(const DataLine& line, std::size_t index)>& fill) {
  // Zeroed before the open, which may throw, so a failed load leaves no older count behind.
  count = 0;
  DataFile data = open_required_data_file(context, file_info.name);
  TableLimit limit(file_info.name, file_info);
  for_each_data_line(data, file_info.read_size, context.key, [&](const DataLine& line) {
    auto index = static_cast<std::size_t>(count);
    if (!limit.admits(context, line, index)) {
      // The line reader gives nothing once this indicator is set, which ends the loop; the return
      // alone would skip just this line.
      data.set_eof();  // nothing after the table's last entry is read
      return;
    }
    if (line.is_piece && !file_info.when_long.empty()) {
      report_data_fault(context, file_info.name, line.number, long_line_message(file_info));
    }
    fill(line, index);
    ++count;
  });
  report_read_failure(context, file_info.name, data);
}

}  // namespace kadrune
