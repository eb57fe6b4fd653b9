/*
 * Fills the item table from data lines, converts records to and from their saved image, and
 * answers or changes what is asked about an item by name. Each lookup walks the first item_count
 * records in table order, questions through first_match, changes and printing through
 * for_each_match. The loader stores keys in upper case and they are compared byte by byte, so a
 * name has to be upper case by the time it reaches these helpers. Some operations see to that
 * themselves; set_item_description, item_at_location and item_not_ok take the name as given.
 */
#include "world/items.h"

#include <cstring>

#include "datafiles/data_loading.h"
#include "datafiles/line_fields.h"
#include "text/ascii.h"
#include "world/game_state.h"
#include "world/text_field.h"
#include "world/world_view.h"

namespace kadrune {

namespace {

bool has_key(const ItemRecord& record, std::string_view key) {
  return field_holds(record.name, key);
}

// The pointer aims into the table itself. With duplicate keys the lowest index answers, and
// callers must test for nullptr.
const ItemRecord* first_match(const ItemTable& items, std::string_view key) {
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    if (has_key(items.records[i], key)) return &items.records[i];
  }
  return nullptr;
}

// Change gets the record by reference, so what it writes lands in the table. When nothing matches
// it is not called and nothing is reported.
template <typename Change>
void for_each_match(ItemTable& items, std::string_view key, Change change) {
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    if (has_key(items.records[i], key)) change(items.records[i]);
  }
}

// Fills one record from an Item.DAT line, exactly as read (line end kept):
// the key before the first space, the description between the first two
// double quotes, OK anywhere for the status, the first number on the line
// for the weight, the number after the last space for the location, and
// USER anywhere for carried. Faults are reported and read the sound way.
void parse_item_line(const LoadContext& context, const DataLine& data, ItemRecord& record) {
  std::string_view line(data.text);
  auto fault = [&](std::string_view message) {
    report_data_fault(context, catalogue_entry(DataFileKind::Items).name, data.number, message);
  };

  // Only this copy is upper-cased; the searches below run on the line as written, so OK and USER
  // must be in capitals there.
  std::string key = upper_cased(key_field(line, fault));
  if (!store_text(record.name, key)) fault(cut_to_fit<decltype(record.name)>("key"));
  if (!store_text(record.description, quoted_field(line, "description", fault))) {
    fault(cut_to_fit<decltype(record.description)>("description"));
  }

  record.status = line.find("OK") != std::string_view::npos ? 1 : 0;

  std::optional<std::int16_t> weight = first_number(line);
  if (!weight) fault("no weight: the line holds no digit");
  record.weight = weight.value_or(0);

  // The text behind the last space still has its line end, so only its leading number is read:
  // "... 12" gives location 12.
  std::size_t last_space = line.rfind(' ');
  record.location = last_space == std::string_view::npos
                        ? std::int16_t{0}
                        : parse_leading_int(line.substr(last_space + 1));
  // Must follow the location above, which would otherwise overwrite USER_LOCATION.
  if (line.find("USER") != std::string_view::npos) record.location = USER_LOCATION;
}

}  // namespace

std::array<unsigned char, ITEM_RECORD_SIZE> ItemRecord::encode() const {
  std::array<unsigned char, ITEM_RECORD_SIZE> image{};
  // The whole array is copied, with the bytes behind the NUL, so a decoded record encodes to the
  // same 122 bytes. Name and description fill 15 + 101 = 116 bytes, just up to STATUS_AT.
  std::memcpy(&image[0], name.data(), name.size());
  std::memcpy(&image[15], description.data(), description.size());
  put_int16(&image[STATUS_AT], status);
  put_int16(&image[WEIGHT_AT], weight);
  put_int16(&image[LOCATION_AT], location);
  return image;
}

ItemRecord ItemRecord::decode(const unsigned char* image) {
  ItemRecord r;
  std::memcpy(r.name.data(), &image[0], r.name.size());
  std::memcpy(r.description.data(), &image[15], r.description.size());
  r.status = get_int16(&image[STATUS_AT]);
  r.weight = get_int16(&image[WEIGHT_AT]);
  r.location = get_int16(&image[LOCATION_AT]);
  return r;
}

void load_items(const LoadContext& context, ItemTable& items) {
  items.fixed.renew();
  load_table(context, catalogue_entry(DataFileKind::Items), items.item_count,
             [&](const DataLine& line, std::size_t index) {
               parse_item_line(context, line, items.records[index]);
             });
}

// Sums from zero instead of adjusting the old value, so it is right after any number of moves.
// Carried weights of 20 and 15 give 35.
void recompute_carried_weight(const WorldView& world) {
  std::int16_t total = 0;
  const ItemTable& items = world.items;
  for (std::int16_t i = 0; i < items.item_count; ++i) {
    if (items.records[i].location == USER_LOCATION) {
      total = static_cast<std::int16_t>(total + items.records[i].weight);
    }
  }
  world.state.carried_weight = total;
}

void display_form(std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char& c = text[i];
    if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

std::string displayed(std::string_view text) {
  std::string shown(text);
  display_form(shown);
  return shown;
}

void set_item_status(ItemTable& items, std::string name, std::string word) {
  upper_case_ascii(name);
  upper_case_ascii(word);
  // The reverse of the loader, where OK on the line makes the item OK.
  std::int16_t status = word == "OK" ? 0 : 1;
  for_each_match(items, name, [&](ItemRecord& r) { r.status = status; });
}

void set_item_location(ItemTable& items, std::string name, std::int16_t location) {
  upper_case_ascii(name);
  for_each_match(items, name, [&](ItemRecord& r) { r.location = location; });
}

std::int16_t item_weight(const ItemTable& items, std::string name) {
  upper_case_ascii(name);
  const ItemRecord* r = first_match(items, name);
  return r ? r->weight : std::int16_t{0};
}

void print_item_description(const WorldView& world, std::string name) {
  upper_case_ascii(name);
  for_each_match(world.items, name, [&](ItemRecord& r) {
    world.print(field_text(r.description));
    world.print("\n");
  });
}

// The mark is renewed even when no record matches. A text over 100 characters is cut without a
// report.
void set_item_description(ItemTable& items, std::string_view name, std::string_view text) {
  items.fixed.renew();
  for_each_match(items, name, [&](ItemRecord& r) { store_text(r.description, text); });
}

int item_at_location(const ItemTable& items, std::string_view name, std::int16_t location) {
  const ItemRecord* r = first_match(items, name);
  return r && r->location == location ? 1 : 0;
}

int item_not_ok(const ItemTable& items, std::string_view name) {
  const ItemRecord* r = first_match(items, name);
  return r && r->status == 1 ? 0 : 1;
}

}  // namespace kadrune
