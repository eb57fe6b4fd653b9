#include "world/room_presence.h"

#include <string>

#include "engine.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

// Collects names into one "A, B are here." line. A crowded room's line is
// printed whole, however long it grows.
class PresenceLine {
 public:
  void add(std::string_view name) {
    if (count_ != 0) line_ += ", ";
    ++count_;
    line_ += name;
  }
  void print(Engine& engine) const {
    if (count_ == 0) return;
    engine.print(line_);
    engine.print(count_ == 1 ? " is here.\n" : " are here.\n");
  }

 private:
  std::string line_;
  int count_ = 0;
};

}  // namespace

void list_room_presence(Engine& engine) {
  const std::int16_t room = engine.state.room;
  PresenceLine persons;
  for (std::int16_t i = 0; i < engine.persons.person_count; ++i) {
    const PersonRecord& person = engine.persons.records[i];
    if (person.location == room) persons.add(field_text(person.display_name));
  }
  persons.print(engine);

  PresenceLine items;
  for (std::int16_t i = 0; i < engine.items.item_count; ++i) {
    const ItemRecord& item = engine.items.records[i];
    if (item.location != room) continue;
    items.add(displayed(field_text(item.name)));
  }
  items.print(engine);
}

}  // namespace kadrune
