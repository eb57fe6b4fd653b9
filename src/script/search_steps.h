// What a condition or an action searches, for the steps of the turn's
// budget it takes: CODE_STEPS for the code itself and RECORD_STEPS for every
// record or script line it looks at.
#pragma once

#include <algorithm>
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

inline long searched_records(const Engine& engine, Searches searches) {
  // A restored game may hold any count; none is less than nothing.
  auto records = [](long count) { return std::max(count, 0L); };
  switch (searches) {
    case Searches::Nothing:
      return 0;
    case Searches::Items:
      return records(engine.items.item_count);
    case Searches::Persons:
      return records(engine.persons.person_count);
    case Searches::Flags:
      return records(engine.puzzles.puzzle_flag_count);
    case Searches::ItemsAndPersons:
      return records(engine.items.item_count) + records(engine.persons.person_count);
    case Searches::ScriptTables:
      return records(engine.room_script.count) + records(engine.general_script.count);
  }
  return 0;
}

inline long search_steps(const Engine& engine, Searches searches) {
  return CommandBudget::CODE_STEPS + CommandBudget::RECORD_STEPS * searched_records(engine, searches);
}

}  // namespace kadrune
