#include "script/puzzle_flags.h"

#include "datafiles/data_loading.h"
#include "engine.h"

namespace kadrune {

void load_puzzle_flags(Engine& engine) {
  DataFile file = open_required_data_file(engine, "Puzzle.DAT");
  for_each_data_line(file, PUZZLE_READ_SIZE, engine.options.key, [](const DataLine&) {});
}

}  // namespace kadrune
