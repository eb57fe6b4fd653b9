// The items of the world: the table, its loader, and the operations through
// which the scripts, the commands and the debug commands see and change it.
//
// Keys need not be unique. Operations that change items act on every record
// with the key; operations that answer a question look at the first one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "world/fixed_fields.h"

namespace kadrune {

struct LoadContext;
struct WorldView;

inline constexpr std::size_t MAX_ITEMS = catalogue_entry(DataFileKind::Items).capacity;
inline constexpr std::size_t ITEM_RECORD_SIZE = 122;
inline constexpr std::int16_t WEIGHT_LIMIT = 50;

// 122 bytes as saved: name at 0, description at 15, then status, weight and
// location as little-endian 16-bit integers at 116, 118 and 120.
struct ItemRecord {
  std::array<char, 15> name{};  // upper case, no spaces
  std::array<char, 101> description{};
  std::int16_t status = 0;  // 1 = OK: intact, can be taken
  std::int16_t weight = 0;
  std::int16_t location = 0;  // a room, or USER_LOCATION: carried

  // Where encode() puts status, weight and location, one after the other.
  static constexpr std::size_t STATUS_AT = 116;
  static constexpr std::size_t WEIGHT_AT = 118;
  static constexpr std::size_t LOCATION_AT = 120;

  std::array<unsigned char, ITEM_RECORD_SIZE> encode() const;
  static ItemRecord decode(const unsigned char* image);
  // The same name and description: what a move leaves alone.
  bool same_fixed_fields(const ItemRecord& other) const {
    return name == other.name && description == other.description;
  }
};

struct ItemTable {
  std::array<ItemRecord, MAX_ITEMS> records{};
  std::int16_t item_count = 0;
  // The names and descriptions: renewed by the loader, a restore that
  // changes them and set_item_description.
  FixedFieldsMark fixed;
};

void load_items(const LoadContext& context, ItemTable& items);
// The carried weight: the sum of the weights of the carried items.
void recompute_carried_weight(const WorldView& world);

// In place: the first character upper case, every other letter lower case.
void display_form(std::string& text);
// A copy of the text in display form: LAMP is shown as Lamp.
std::string displayed(std::string_view text);

// Every match: status 0 when the word is OK, else 1 (name and word
// upper-cased first).
void set_item_status(ItemTable& items, std::string name, std::string word);
// Every match (name upper-cased first); no weight test.
void set_item_location(ItemTable& items, std::string name, std::int16_t location);
// The weight of the first match (name upper-cased first); 0 when no item has
// the name, which any free weight can carry.
std::int16_t item_weight(const ItemTable& items, std::string name);
// Every match (name upper-cased first), wherever it lies: its description
// and a line end.
void print_item_description(const WorldView& world, std::string name);
// Every match (name as given): the new description, cut to 100 characters.
void set_item_description(ItemTable& items, std::string_view name, std::string_view text);
// The first match lies at the location; 0 when no item has the name.
int item_at_location(const ItemTable& items, std::string_view name, std::int16_t location);
// 0 when the first match has status 1; 1 otherwise or when no item has it.
int item_not_ok(const ItemTable& items, std::string_view name);

}  // namespace kadrune
