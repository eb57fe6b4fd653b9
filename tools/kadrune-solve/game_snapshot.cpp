#include "game_snapshot.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <utility>

#include "script/script_table.h"
#include "script/puzzle_flags.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune::solve {

namespace {

// The state record's image; the counts of the item, person and flag tables,
// two bytes each, low byte first; the fired-rule counter and the random
// accumulator, the same way; the jive switch; the visited marks, a bit a
// room; then the images of the records in use, item, person and flag
// records in table order.
constexpr std::size_t COUNTS_AT = GAME_STATE_SIZE;
constexpr std::size_t FIRED_AT = COUNTS_AT + 6;
constexpr std::size_t RANDOM_AT = FIRED_AT + 2;
constexpr std::size_t JIVE_AT = RANDOM_AT + 2;
constexpr std::size_t VISITED_AT = JIVE_AT + 1;
// Where a person record's image holds the location.
constexpr std::size_t PERSON_LOCATION_OFFSET = 130;
static_assert(PERSON_LOCATION_OFFSET + 2 == PERSON_RECORD_SIZE);

// Fields of the state record's image: two bytes each, in record order.
enum StateField : std::size_t {
  ROOM,
  CARRIED_WEIGHT,
  ALIVE,
  DAY,
  HOUR,
  MINUTE,
  POINTS,
  INSANITY,
  MOVES,
  ROOM_NAME
};

void put_int16(std::string& bytes, std::size_t at, std::int16_t value) {
  auto v = static_cast<std::uint16_t>(value);
  bytes[at] = static_cast<char>(v & 0xff);
  bytes[at + 1] = static_cast<char>(v >> 8);
}
std::int16_t get_int16(std::string_view bytes, std::size_t at) {
  auto low = static_cast<unsigned char>(bytes[at]);
  auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

void put_varint(std::string& out, std::size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}
std::size_t get_varint(std::string_view in, std::size_t& at) {
  std::size_t value = 0;
  int shift = 0;
  while (at < in.size()) {
    auto byte = static_cast<unsigned char>(in[at++]);
    value |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
    shift += 7;
  }
  return value;
}

}  // namespace

SnapshotFormat::SnapshotFormat(std::vector<std::int16_t> rooms, KeyFields key)
    : rooms_(std::move(rooms)), key_fields_(std::move(key)) {}

std::size_t SnapshotFormat::records_at() const { return VISITED_AT + visited_bytes(); }

std::string SnapshotFormat::take(const Engine& engine) const {
  const auto items = static_cast<std::size_t>(engine.items.item_count);
  const auto persons = static_cast<std::size_t>(engine.persons.person_count);
  const auto flags = static_cast<std::size_t>(engine.puzzles.puzzle_flag_count);
  std::string bytes(records_at() + items * ITEM_RECORD_SIZE + persons * PERSON_RECORD_SIZE +
                        flags * PUZZLE_FLAG_SIZE,
                    '\0');
  auto put_image = [&](std::size_t at, const auto& image) {
    std::memcpy(bytes.data() + at, image.data(), image.size());
    return at + image.size();
  };
  put_image(0, engine.state.encode());
  put_int16(bytes, COUNTS_AT, engine.items.item_count);
  put_int16(bytes, COUNTS_AT + 2, engine.persons.person_count);
  put_int16(bytes, COUNTS_AT + 4, engine.puzzles.puzzle_flag_count);
  put_int16(bytes, FIRED_AT, engine.fired_rules);
  put_int16(bytes, RANDOM_AT, engine.rand_accumulator);
  bytes[JIVE_AT] = engine.jive_mode ? 1 : 0;
  for (std::size_t i = 0; i < rooms_.size(); ++i) {
    if (!engine.visited(rooms_[i])) continue;
    auto& byte = bytes[VISITED_AT + i / 8];
    byte = static_cast<char>(static_cast<unsigned char>(byte) | (1U << (i % 8)));
  }
  std::size_t at = records_at();
  for (std::size_t i = 0; i < items; ++i) at = put_image(at, engine.items.records[i].encode());
  for (std::size_t i = 0; i < persons; ++i) at = put_image(at, engine.persons.records[i].encode());
  for (std::size_t i = 0; i < flags; ++i) at = put_image(at, engine.puzzles.records[i].encode());
  return bytes;
}

RoomScripts::RoomScripts(DataDirectory& data, const ScrambleKey& key)
    : saves_(std::filesystem::temp_directory_path()),
      loader_(console_, data, saves_, EngineOptions{key, std::nullopt, 0}) {}

const ScriptTable* RoomScripts::of(std::int16_t room) {
  auto known = tables_.find(room);
  if (known != tables_.end()) return &known->second;
  std::string name = room_file_name_for(room);
  // Without its file the loader would wait for the alternate disk.
  if (!loader_.data.exists(name)) return nullptr;
  load_room_script(loader_, name);
  return &tables_.emplace(room, loader_.room_script).first->second;
}

Status SnapshotFormat::restore(Engine& engine, std::string_view snapshot,
                               RoomScripts& scripts) const {
  if (snapshot.size() < records_at()) return Failure{"a snapshot is cut short"};
  const std::int16_t counts[3] = {get_int16(snapshot, COUNTS_AT), get_int16(snapshot, COUNTS_AT + 2),
                                  get_int16(snapshot, COUNTS_AT + 4)};
  if (counts[0] < 0 || static_cast<std::size_t>(counts[0]) > MAX_ITEMS || counts[1] < 0 ||
      static_cast<std::size_t>(counts[1]) > MAX_PERSONS || counts[2] < 0 ||
      static_cast<std::size_t>(counts[2]) > MAX_PUZZLE_FLAGS) {
    return Failure{"a snapshot gives counts its tables cannot hold"};
  }
  const auto items = static_cast<std::size_t>(counts[0]);
  const auto persons = static_cast<std::size_t>(counts[1]);
  const auto flags = static_cast<std::size_t>(counts[2]);
  if (snapshot.size() != records_at() + items * ITEM_RECORD_SIZE +
                             persons * PERSON_RECORD_SIZE + flags * PUZZLE_FLAG_SIZE) {
    return Failure{"a snapshot is not as long as its counts say"};
  }
  const auto* image = reinterpret_cast<const unsigned char*>(snapshot.data());
  std::array<unsigned char, GAME_STATE_SIZE> state{};
  std::memcpy(state.data(), image, state.size());
  engine.state = GameState::decode(state);
  engine.items.item_count = counts[0];
  engine.persons.person_count = counts[1];
  engine.puzzles.puzzle_flag_count = counts[2];
  std::size_t at = records_at();
  for (std::size_t i = 0; i < items; ++i, at += ITEM_RECORD_SIZE) {
    engine.items.records[i] = ItemRecord::decode(image + at);
  }
  for (std::size_t i = 0; i < persons; ++i, at += PERSON_RECORD_SIZE) {
    engine.persons.records[i] = PersonRecord::decode(image + at);
  }
  for (std::size_t i = 0; i < flags; ++i, at += PUZZLE_FLAG_SIZE) {
    engine.puzzles.records[i] = PuzzleFlag::decode(image + at);
  }
  engine.fired_rules = get_int16(snapshot, FIRED_AT);
  engine.rand_accumulator = get_int16(snapshot, RANDOM_AT);
  engine.jive_mode = snapshot[JIVE_AT] != 0;
  for (std::size_t i = 0; i < rooms_.size(); ++i) {
    const bool seen = ((static_cast<unsigned char>(snapshot[VISITED_AT + i / 8]) >> (i % 8)) & 1) != 0;
    engine.visited_rooms.set(static_cast<std::uint16_t>(rooms_[i]), seen);
  }
  engine.input_line.clear();
  engine.pending_input.clear();
  engine.quoted_text.clear();
  std::string file = room_file_name_for(engine.state.room);
  if (engine.room_file_name == file) return Done{};
  const ScriptTable* script = scripts.of(engine.state.room);
  if (script == nullptr) return Failure{"the room " + file + " has no file"};
  engine.room_script = *script;
  engine.room_file_name = file;
  return Done{};
}

// Where the person records' locations stand in a snapshot (or its key), as
// its counts say, those that lie within it.
std::vector<std::size_t> SnapshotFormat::person_locations(std::string_view snapshot) const {
  std::vector<std::size_t> places;
  if (snapshot.size() < records_at()) return places;
  const auto items = static_cast<std::size_t>(std::max<std::int16_t>(get_int16(snapshot, COUNTS_AT), 0));
  const auto persons =
      static_cast<std::size_t>(std::max<std::int16_t>(get_int16(snapshot, COUNTS_AT + 2), 0));
  const std::size_t persons_at = records_at() + items * ITEM_RECORD_SIZE;
  for (std::size_t i = 0; i < persons; ++i) {
    const std::size_t at = persons_at + i * PERSON_RECORD_SIZE + PERSON_LOCATION_OFFSET;
    if (at + 2 > snapshot.size()) break;
    places.push_back(at);
  }
  return places;
}

std::string SnapshotFormat::key(std::string_view snapshot) const {
  std::string key(snapshot);
  // Only the solver's own snapshots come here; one cut short is its own key.
  if (key.size() < records_at()) return key;
  auto blank = [&](StateField field, std::size_t bytes = 2) {
    std::memset(key.data() + 2 * field, 0, bytes);
  };
  blank(CARRIED_WEIGHT);
  blank(POINTS);
  blank(ROOM_NAME, GAME_STATE_SIZE - 2 * ROOM_NAME);
  if (!key_fields_.clock) {
    blank(DAY);
    blank(HOUR);
    blank(MINUTE);
  }
  if (!key_fields_.moves) blank(MOVES);
  if (!key_fields_.random) put_int16(key, RANDOM_AT, 0);
  if (!key_fields_.insanity) blank(INSANITY);
  put_int16(key, FIRED_AT, get_int16(key, FIRED_AT) == 0 ? 0 : 1);
  const std::int16_t player_room = get_int16(key, 2 * ROOM);
  const std::vector<std::size_t> locations = person_locations(key);
  for (std::size_t i = 0; i < key_fields_.person_rooms.size() && i < locations.size(); ++i) {
    if (key_fields_.person_rooms[i]) continue;
    put_int16(key, locations[i], get_int16(key, locations[i]) == player_room ? 1 : 0);
  }
  return key;
}

std::string SnapshotFormat::world_key(std::string_view snapshot) const {
  std::string key = this->key(snapshot);
  if (key.size() < records_at()) return key;
  put_int16(key, FIRED_AT, 0);
  for (std::size_t at : person_locations(key)) put_int16(key, at, 0);
  return key;
}

std::size_t SnapshotFormat::visited_at() const { return VISITED_AT; }

std::int16_t SnapshotFormat::room(std::string_view snapshot) {
  return get_int16(snapshot, 2 * ROOM);
}

std::int16_t SnapshotFormat::points(std::string_view snapshot) {
  return get_int16(snapshot, 2 * POINTS);
}

std::string pack(std::string_view snapshot, std::string_view base) {
  std::string out;
  out.reserve(64);
  put_varint(out, snapshot.size());
  std::size_t at = 0;
  const std::size_t common = std::min(snapshot.size(), base.size());
  while (at < snapshot.size()) {
    std::size_t same = at;
    // Eight bytes at a time over the long equal runs.
    while (same + 8 <= common) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, snapshot.data() + same, 8);
      std::memcpy(&b, base.data() + same, 8);
      if (a != b) break;
      same += 8;
    }
    while (same < common && snapshot[same] == base[same]) ++same;
    std::size_t differ = same;
    while (differ < snapshot.size() && (differ >= common || snapshot[differ] != base[differ])) {
      ++differ;
    }
    put_varint(out, same - at);
    put_varint(out, differ - same);
    out.append(snapshot.substr(same, differ - same));
    at = differ;
  }
  return out;
}

std::string unpack(std::string_view packed, std::string_view base) {
  std::size_t at = 0;
  std::size_t size = get_varint(packed, at);
  std::string out;
  out.reserve(size);
  while (out.size() < size && at < packed.size()) {
    std::size_t same = get_varint(packed, at);
    std::size_t differ = get_varint(packed, at);
    out.append(base.substr(out.size(), same));
    out.append(packed.substr(at, differ));
    at += differ;
  }
  return out;
}

std::uint64_t fnv1a(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace kadrune::solve
