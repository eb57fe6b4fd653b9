/*
 * Prints who and what shares the player's room by scanning both tables and comparing each location
 * with the room number. Names gather in a PresenceLine, one for persons and one for items, and are
 * printed after each scan, because the ending depends on how many were found.
 */
#include "world/room_presence.h"

#include <string>

#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"
#include "world/text_field.h"
#include "world/world_view.h"

namespace kadrune {

namespace {

// Collects names into one "A, B are here." line. A crowded room's line is
// printed whole, however long it grows.
class PresenceLine {
 public:
  void add(std::string_view name) {
    // The comma goes before each name but the first, so none trails at the end.
    if (count_ != 0) line_ += ", ";
    ++count_;
    line_ += name;
  }
  void print(const WorldView& world) const {
    if (count_ == 0) return;
    world.print(line_);
    world.print(count_ == 1 ? " is here.\n" : " are here.\n");
  }

 private:
  std::string line_;
  int count_ = 0;
};

}  // namespace

void list_room_presence(const WorldView& world) {
  const std::int16_t room = world.state.room;
  PresenceLine persons;
  for (std::int16_t i = 0; i < world.persons.person_count; ++i) {
    const PersonRecord& person = world.persons.records[i];
    if (person.location == room) persons.add(field_text(person.display_name));
  }
  persons.print(world);

  PresenceLine items;
  for (std::int16_t i = 0; i < world.items.item_count; ++i) {
    const ItemRecord& item = world.items.records[i];
    if (item.location != room) continue;
    // Item keys are stored in capitals, so LAMP is listed as Lamp; persons have a display name of
    // their own.
    items.add(displayed(field_text(item.name)));
  }
  items.print(world);
}

}  // namespace kadrune
