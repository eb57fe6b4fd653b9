// Opening data files for the loaders, and reporting faults in them.
#pragma once

#include <optional>
#include <string_view>

#include "datafiles/data_file.h"

namespace kadrune {

struct Engine;

// Opens a data file the game cannot run without; throws StartupError naming
// the file when it cannot be opened.
DataFile open_required_data_file(Engine& engine, std::string_view name);

// Opens a data file that may be absent; none when it cannot be opened.
std::optional<DataFile> open_data_file(Engine& engine, std::string_view name);

// Tells the author about a fault in a data file, as "file:line: message".
void report_data_fault(Engine& engine, std::string_view file, int line,
                       std::string_view message);

}  // namespace kadrune
