// The built-in item commands: GET, DROP, LOOK at an item, INVENTORY. Each is
// given the whole normalized line and takes the item name from after its
// first space.
#pragma once

#include <cstdint>
#include <string_view>

namespace kadrune {

struct ItemTable;
struct WorldView;

// Not 0 when GET dealt with the line (it printed), 0 to leave it to the rules.
std::int16_t get_command(const WorldView& world, std::string_view line);
void drop_command(const WorldView& world, std::string_view line);
// 1 when the text after the first space is exactly some item's key.
std::int16_t item_named(const ItemTable& items, std::string_view line);
// 1 when it printed the description of a carried item or one in the room.
std::int16_t look_at_item(const WorldView& world, std::string_view line);
void inventory_command(const WorldView& world);

}  // namespace kadrune
