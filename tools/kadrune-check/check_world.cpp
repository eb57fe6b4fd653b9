// The checks of the world as a whole: what is never used or never met, and
// the rooms the player can reach.
#include <algorithm>
#include <set>

#include "checker.h"
#include "datafiles/data_catalogue.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune::check {

void Checker::check_references() {
  if (loaded_flags_) {
    const std::string file(catalogue_entry(DataFileKind::PuzzleFlags).name);
    std::set<std::string> told;
    for (std::int16_t i = 0;
         i < engine_->puzzles.puzzle_flag_count && static_cast<std::size_t>(i) < flag_lines_.size();
         ++i) {
      std::string name(field_text(engine_->puzzles.records[i].name));
      int number = flag_lines_[static_cast<std::size_t>(i)].number;
      if (name.empty() || !told.insert(name).second) continue;
      bool set = flags_set_.count(name) > 0, tested = flags_tested_.count(name) > 0;
      if (!set && !tested) {
        warning(file, number, "the flag " + name + " is never used by a rule");
      } else if (!set) {
        warning(file, number, "the flag " + name + " is tested but no rule sets it: it stays 0");
      } else if (!tested) {
        warning(file, number, "the flag " + name + " is set but no rule tests it");
      }
    }
  }
  if (loaded_items_) {
    const std::string file(catalogue_entry(DataFileKind::Items).name);
    for (std::int16_t i = 0;
         i < engine_->items.item_count && static_cast<std::size_t>(i) < item_lines_.size(); ++i) {
      const ItemRecord& item = engine_->items.records[i];
      std::string name(field_text(item.name));
      int number = item_lines_[static_cast<std::size_t>(i)].number;
      bool met = item.location == USER_LOCATION || room_exists(item.location);
      if (items_named_.count(name) == 0 && !met) {
        warning(file, number,
                "the item " + name + " is never named by a rule and lies in room " +
                    std::to_string(item.location) +
                    ", which has no room file: the player never "
                    "meets it");
      }
    }
  }
  if (loaded_persons_) {
    const std::string file(catalogue_entry(DataFileKind::Persons).name);
    for (std::int16_t i = 0;
         i < engine_->persons.person_count && static_cast<std::size_t>(i) < person_lines_.size();
         ++i) {
      const PersonRecord& person = engine_->persons.records[i];
      std::string name(field_text(person.name));
      bool appears = false;
      for (std::int16_t s = 0; s < person.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
           ++s) {
        std::int16_t room = person.stops[static_cast<std::size_t>(s)].room;
        if (room == RAND_ROOM || room_exists(room)) appears = true;
      }
      if (persons_named_.count(name) == 0 && !appears) {
        warning(file, person_lines_[static_cast<std::size_t>(i)].number,
                "the person " + name +
                    " is never named by a rule and no stop leads to a room the player can enter");
      }
    }
  }
}

void Checker::check_fired_count() {
  if (resets_count_) return;
  for (const auto& [code, at] : count_readers_) {
    warning(at.file, at.line,
            code == "NOT"
                ? "NOT holds only while no rule has fired since the last INIT, and no script has "
                  "an INIT: once a rule has fired, NOT never holds again"
                : "TFD prints its quip only while no rule has fired since the last INIT, and no "
                  "script has an INIT: once a rule has fired, it never prints again");
  }
}

void Checker::check_rooms() {
  // Rooms the start room leads to, by the rules of each room and of GP.DAT.
  std::set<int> reached = {START_ROOM};
  std::vector<int> todo = {START_ROOM};
  while (!todo.empty()) {
    int room = todo.back();
    todo.pop_back();
    for (int source : {room, -1}) {
      for (int next : leads_to_[source]) {
        if (reached.insert(next).second) todo.push_back(next);
      }
    }
  }
  for (const auto& script : rooms_) {
    if (reached.count(script->room) > 0) continue;
    bool named = std::any_of(leads_to_.begin(), leads_to_.end(), [&](const auto& entry) {
      return entry.second.count(script->room) > 0;
    });
    warning(script->name, 0,
            named ? "no rule leads to this room from the start room: its UUL " +
                        std::to_string(script->room) + " are only in rooms the player never reaches"
                  : "no rule leads to this room: no UUL " + std::to_string(script->room) +
                        " in any script");
  }
}

}  // namespace kadrune::check
