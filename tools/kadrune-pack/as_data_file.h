// A world's file as the engine reads it, from a folder that may hold plain
// files, data files or both: the programs that take a world from an author
// (the browser player, kadrune-publish) pack only the plain ones.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "datafiles/scramble.h"

namespace kadrune::pack {

struct DataFileImage {
  std::string bytes;                  // the data file
  bool was_plain = false;             // true: packed from plain text
  std::vector<std::string> warnings;  // as pack_bytes gives them, for a plain file
};

// The file named name with these bytes, as a data file: world.txt, which the
// engine never reads, and a file that is a data file already stay as they
// are; a plain file is packed with key.
DataFileImage as_data_file(std::string_view name, std::string_view bytes, const ScrambleKey& key);

}  // namespace kadrune::pack
