#include "world/item_commands.h"

#include <optional>
#include <string>

#include "engine.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

// The item name: everything after the line's first space, however many
// words; none when the line holds no space.
std::optional<std::string_view> item_name_of(std::string_view line) {
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return line.substr(space + 1);
}

bool fits(const Engine& engine, const ItemRecord& item) {
  return item.weight + engine.state.carried_weight <= WEIGHT_LIMIT;
}

// The carried weight is the one of the turn's start: taking items does not
// change it until the next turn.
bool can_take(const Engine& engine, const ItemRecord& item) {
  return item.location == engine.state.room && item.status == 1 && fits(engine, item);
}

}  // namespace

std::int16_t get_command(Engine& engine, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  ItemTable& items = engine.items;
  if (*name == "ALL") {
    bool taken = false;
    for (std::int16_t i = 0; i < items.item_count; ++i) {
      ItemRecord& item = items.records[i];
      if (!can_take(engine, item)) continue;
      engine.print(displayed(field_text(item.name)) + ": taken.\n");
      item.location = USER_LOCATION;
      taken = true;
    }
    if (!taken) engine.print("Nothing taken.\n");
    return 1;
  }
  // The messages of a failed GET speak of the last record with the name.
  ItemRecord* last = nullptr;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    ItemRecord& item = items.records[i];
    if (!field_holds(item.name, *name)) continue;
    last = &item;
    if (can_take(engine, item)) {
      engine.print(displayed(*name) + ": taken.\n");
      item.location = USER_LOCATION;
      return 1;
    }
  }
  if (last == nullptr) return 0;
  if (last->status != 1 && last->location == engine.state.room) {
    engine.print("It's been destroyed.\n");
    return 1;
  }
  if (!fits(engine, *last)) {
    engine.print("It's too heavy!\n");
    return 1;
  }
  return 0;
}

void drop_command(Engine& engine, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return;
  ItemTable& items = engine.items;
  if (*name == "ALL") {
    bool dropped = false;
    for (std::int16_t i = 0; i < items.item_count; ++i) {
      ItemRecord& item = items.records[i];
      if (item.location != USER_LOCATION) continue;
      engine.print(displayed(field_text(item.name)) + ": dropped.\n");
      item.location = engine.state.room;
      dropped = true;
    }
    if (!dropped) engine.print("Nothing dropped.\n");
    return;
  }
  bool known = false;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    ItemRecord& item = items.records[i];
    if (!field_holds(item.name, *name)) continue;
    known = true;
    if (item.location == USER_LOCATION) {
      engine.print(displayed(*name) + ": dropped.\n");
      item.location = engine.state.room;
      return;
    }
  }
  engine.print(known ? "You don't have that!\n" : "You can't see that here.\n");
}

std::int16_t item_named(const Engine& engine, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  for (std::int16_t i = 0; i < engine.items.item_count; ++i) {
    if (field_holds(engine.items.records[i].name, *name)) return 1;
  }
  return 0;
}

std::int16_t look_at_item(Engine& engine, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  for (std::int16_t i = 0; i < engine.items.item_count; ++i) {
    const ItemRecord& item = engine.items.records[i];
    if (!field_holds(item.name, *name)) continue;
    if (item.location == USER_LOCATION || item.location == engine.state.room) {
      engine.print(std::string(field_text(item.description)) + "\n");
      return 1;
    }
  }
  return 0;
}

void inventory_command(Engine& engine) {
  engine.print("\nYou are carying the following:\n");
  int count = 0;
  for (std::int16_t i = 0; i < engine.items.item_count; ++i) {
    const ItemRecord& item = engine.items.records[i];
    if (item.location != USER_LOCATION) continue;
    ++count;
    std::string number = std::to_string(count);
    if (number.size() < 2) number.insert(0, " ");
    engine.print(number + ") " + displayed(field_text(item.name)) + "\n");
  }
  if (count == 0) engine.print("Nothing\n");
}

}  // namespace kadrune
