// What a condition or an action searches, for the steps of the command's
// budget it takes: one for the code itself and one for every record or line
// it looks at.
#pragma once

#include <cstdint>

#include "engine.h"

namespace kadrune {

enum class Searches : std::uint8_t {
  Nothing,
  Items,
  Persons,
  Flags,
  ItemsAndPersons,
  ScriptTables,  // both, as GOTO looks for its label
};

inline long search_steps(const Engine& engine, Searches searches) {
  switch (searches) {
    case Searches::Nothing:
      return 1;
    case Searches::Items:
      return 1 + engine.items.item_count;
    case Searches::Persons:
      return 1 + engine.persons.person_count;
    case Searches::Flags:
      return 1 + engine.puzzles.puzzle_flag_count;
    case Searches::ItemsAndPersons:
      return 1 + engine.items.item_count + engine.persons.person_count;
    case Searches::ScriptTables:
      return 1 + engine.room_script.count + engine.general_script.count;
  }
  return 1;
}

}  // namespace kadrune
