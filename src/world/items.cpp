#include "world/items.h"

#include "datafiles/data_loading.h"
#include "engine.h"

namespace kadrune {

void load_items(Engine& engine) {
  DataFile file = open_required_data_file(engine, "Item.DAT");
  for_each_data_line(file, ITEM_READ_SIZE, engine.options.key, [](const DataLine&) {});
}

void recompute_carried_weight(Engine&) {}

}  // namespace kadrune
