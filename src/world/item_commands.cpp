/*
 * Carries out the item commands by scanning the item table in record order. An item is carried
 * when its location is USER_LOCATION, so taking and dropping write only that field and leave the
 * carried weight alone. Several records may share a name, so a search goes on past a namesake that
 * is not in the right place. Where a command returns a number, 0 means that it printed nothing.
 */
#include "world/item_commands.h"

#include <optional>
#include <string>

#include "world/game_state.h"
#include "world/items.h"
#include "world/text_field.h"
#include "world/world_view.h"

namespace kadrune {

namespace {

// The item name: everything after the line's first space, however many
// words; none when the line holds no space.
std::optional<std::string_view> item_name_of(std::string_view line) {
  // "GET RED LAMP" gives "RED LAMP". A line that ends in its first space gives an empty name,
  // which is not the same as none.
  std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  return line.substr(space + 1);
}

// A total exactly at the limit still fits.
bool fits(const WorldView& world, const ItemRecord& item) {
  return item.weight + world.state.carried_weight <= WEIGHT_LIMIT;
}

// The carried weight is the one of the turn's start: taking items does not
// change it until the next turn.
bool can_take(const WorldView& world, const ItemRecord& item) {
  return item.location == world.state.room && item.status == 1 && fits(world, item);
}

}  // namespace

std::int16_t get_command(const WorldView& world, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  ItemTable& items = world.items;
  // ALL is tested before the table is searched, so it is never looked up as an item's name. This
  // branch returns 1 even when nothing was taken, which keeps the line from the rules.
  if (*name == "ALL") {
    bool taken = false;
    for (std::int16_t i = 0; i < items.item_count; ++i) {
      ItemRecord& item = items.records[i];
      // Each item is measured alone against the same carried weight: with 10 left below the limit,
      // two items of 6 are both taken.
      if (!can_take(world, item)) continue;
      world.print(displayed(field_text(item.name)) + ": taken.\n");
      item.location = USER_LOCATION;
      taken = true;
    }
    if (!taken) world.print("Nothing taken.\n");
    return 1;
  }
  // The messages of a failed GET speak of the last record with the name.
  ItemRecord* last = nullptr;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    ItemRecord& item = items.records[i];
    // A namesake that cannot be taken does not end the search, as a later record may be the one
    // lying in this room.
    if (!field_holds(item.name, *name)) continue;
    last = &item;
    if (can_take(world, item)) {
      world.print(displayed(*name) + ": taken.\n");
      item.location = USER_LOCATION;
      return 1;
    }
  }
  if (last == nullptr) return 0;
  // This comes before the weight test, so a destroyed item in the room is called destroyed even
  // when it is also too heavy.
  if (last->status != 1 && last->location == world.state.room) {
    world.print("It's been destroyed.\n");
    return 1;
  }
  if (!fits(world, *last)) {
    world.print("It's too heavy!\n");
    return 1;
  }
  // Here the last namesake is light enough but not in this room: it is elsewhere or already
  // carried. GET for a lamp in hand therefore prints nothing and returns 0.
  return 0;
}

void drop_command(const WorldView& world, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return;
  ItemTable& items = world.items;
  if (*name == "ALL") {
    bool dropped = false;
    for (std::int16_t i = 0; i < items.item_count; ++i) {
      ItemRecord& item = items.records[i];
      if (item.location != USER_LOCATION) continue;
      world.print(displayed(field_text(item.name)) + ": dropped.\n");
      item.location = world.state.room;
      dropped = true;
    }
    if (!dropped) world.print("Nothing dropped.\n");
    return;
  }
  // Tells the two failures apart at the end: a name that some record has, though none of them is
  // carried, and a name that no record has.
  bool known = false;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    ItemRecord& item = items.records[i];
    if (!field_holds(item.name, *name)) continue;
    known = true;
    if (item.location == USER_LOCATION) {
      world.print(displayed(*name) + ": dropped.\n");
      item.location = world.state.room;
      return;
    }
  }
  world.print(known ? "You don't have that!\n" : "You can't see that here.\n");
}

// Location and status are not looked at, so an item anywhere in the world counts.
std::int16_t item_named(const ItemTable& items, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    if (field_holds(items.records[i].name, *name)) return 1;
  }
  return 0;
}

std::int16_t look_at_item(const WorldView& world, std::string_view line) {
  std::optional<std::string_view> name = item_name_of(line);
  if (!name) return 0;
  for (std::int16_t i = 0; i < world.items.item_count; ++i) {
    const ItemRecord& item = world.items.records[i];
    if (!field_holds(item.name, *name)) continue;
    // A namesake in another room is passed over, and the first one within reach is described.
    if (item.location == USER_LOCATION || item.location == world.state.room) {
      world.print(std::string(field_text(item.description)) + "\n");
      return 1;
    }
  }
  return 0;
}

void inventory_command(const WorldView& world) {
  world.print("\nYou are carying the following:\n");
  int count = 0;
  for (std::int16_t i = 0; i < world.items.item_count; ++i) {
    const ItemRecord& item = world.items.records[i];
    if (item.location != USER_LOCATION) continue;
    ++count;
    std::string number = std::to_string(count);
    // Pads the number to two places so that the names line up: " 3) " above "12) ".
    if (number.size() < 2) number.insert(0, " ");
    world.print(number + ") " + displayed(field_text(item.name)) + "\n");
  }
  if (count == 0) world.print("Nothing\n");
}

}  // namespace kadrune
