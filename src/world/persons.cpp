#include "world/persons.h"

#include "datafiles/data_loading.h"
#include "engine.h"

namespace kadrune {

void load_persons(Engine& engine) {
  DataFile file = open_required_data_file(engine, "Person.DAT");
  for_each_data_line(file, PERSON_READ_SIZE, engine.options.key, [](const DataLine&) {});
}

void advance_persons(Engine&) {}

}  // namespace kadrune
