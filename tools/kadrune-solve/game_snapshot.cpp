#include "game_snapshot.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <utility>

#include "datafiles/varints.h"
#include "script/puzzle_flags.h"
#include "script/script_table.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune::solve {

namespace {

using L = PlayImageLayout;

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

// Calls f(i, at) for each person record i of a snapshot (or its key), at
// the place of its location, for those that lie within it as its counts
// say.
template <typename F>
void each_person_location(std::string_view snapshot, F f) {
  const std::optional<L> layout = L::of(snapshot);
  if (!layout) return;
  const auto persons =
      static_cast<std::size_t>(std::max<std::int16_t>(get_int16(snapshot, L::COUNTS_AT + 4), 0));
  for (std::size_t i = 0; i < persons; ++i) {
    f(i, layout->persons_at() + i * PERSON_RECORD_SIZE + L::PERSON_LOCATION_OFFSET);
  }
}

}  // namespace

SnapshotFormat::SnapshotFormat(KeyFields key) : key_fields_(std::move(key)) {}

std::string SnapshotFormat::take(const Engine& engine) const { return capture_play_image(engine); }

void SnapshotFormat::take(const Engine& engine, std::string& snapshot) const {
  capture_play_image(engine, snapshot);
}

RoomScripts::RoomScripts(DataDirectory& data, const ScrambleKey& key)
    : saves_(std::filesystem::temp_directory_path()),
      loader_(console_, data, saves_, EngineOptions{key, std::nullopt, 0}) {}

Status RoomScripts::load(Engine& engine, std::string_view file_name) {
  auto known = tables_.find(file_name);
  if (known == tables_.end()) {
    // Without its file the loader would wait for the alternate disk.
    if (!loader_.data.exists(file_name)) {
      return Failure{"the room " + std::string(file_name) + " has no file"};
    }
    load_room_script(loader_, file_name);
    known = tables_.emplace(std::string(file_name), loader_.room_script).first;
  }
  const ScriptTable& kept = known->second;
  ScriptTable& table = engine.room_script;
  // A turn that left the room keeps its lines as the room left last: they
  // come back, their index with them, without a byte copied.
  if (kept.lines.source() && engine.recent_rooms.exchange(table, engine.room_rules, file_name,
                                                          kept.lines.source()->stamp)) {
    return Done{};
  }
  // Else the lines held now are kept as the room left last, for a turn
  // that goes there, and the room's lines copied in: only those the file
  // has, a few of the table's hundreds.
  engine.recent_rooms.keep(table, engine.room_rules);
  const std::size_t lines = std::min<std::size_t>(
      static_cast<std::size_t>(std::max<std::int16_t>(kept.count, 0)), MAX_SCRIPT_LINES);
  for (std::size_t i = 0; i < lines; ++i) table.lines.stored(i) = kept.lines[i];
  table.lines.set_source(kept.lines.source());
  table.count = kept.count;
  return Done{};
}

Status SnapshotFormat::restore(Engine& engine, std::string_view snapshot,
                               RoomScripts& scripts) const {
  return restore_play_image(engine, snapshot, &scripts);
}

// Where the person records' locations stand in a snapshot (or its key), as
// its counts say, those that lie within it.
std::vector<std::size_t> SnapshotFormat::person_locations(std::string_view snapshot) const {
  std::vector<std::size_t> places;
  each_person_location(snapshot, [&](std::size_t, std::size_t at) { places.push_back(at); });
  return places;
}

std::string SnapshotFormat::key(std::string_view snapshot) const {
  std::string key;
  this->key(snapshot, key);
  return key;
}

void SnapshotFormat::key(std::string_view snapshot, std::string& key) const {
  key.assign(snapshot);
  // Only the solver's own snapshots come here; one cut short is its own key.
  if (key.size() < L::RECORDS_AT) return;
  auto blank = [&](L::StateField field, std::size_t bytes = 2) {
    std::memset(key.data() + L::state_field_at(field), 0, bytes);
  };
  blank(L::CARRIED_WEIGHT);
  blank(L::POINTS);
  blank(L::ROOM_NAME, GAME_STATE_SIZE - 2 * L::ROOM_NAME);
  if (!key_fields_.clock) {
    blank(L::DAY);
    blank(L::HOUR);
    blank(L::MINUTE);
  }
  if (!key_fields_.moves) blank(L::MOVES);
  if (!key_fields_.random) put_int16(key, L::RANDOM_AT, 0);
  if (!key_fields_.insanity) blank(L::INSANITY);
  put_int16(key, L::FIRED_AT, get_int16(key, L::FIRED_AT) == 0 ? 0 : 1);
  // The room file tells the rules apart; its stamp is the same all through
  // a search.
  std::memset(key.data() + L::RULES_STAMPED_AT, 0, 1 + L::STAMP_SIZE);
  const std::int16_t player_room = get_int16(key, L::state_field_at(L::ROOM));
  // Called for every turn: the places are walked, not listed.
  each_person_location(key, [&](std::size_t i, std::size_t at) {
    if (i < key_fields_.person_rooms.size() && !key_fields_.person_rooms[i]) {
      put_int16(key, at, get_int16(key, at) == player_room ? 1 : 0);
    }
  });
}

std::string SnapshotFormat::world_key(std::string_view snapshot) const {
  std::string key = this->key(snapshot);
  if (key.size() < L::RECORDS_AT) return key;
  put_int16(key, L::FIRED_AT, 0);
  for (std::size_t at : person_locations(key)) put_int16(key, at, 0);
  return key;
}

std::int16_t SnapshotFormat::room(std::string_view snapshot) {
  return get_int16(snapshot, L::state_field_at(L::ROOM));
}

std::int16_t SnapshotFormat::points(std::string_view snapshot) {
  return get_int16(snapshot, L::state_field_at(L::POINTS));
}

std::string pack(std::string_view snapshot, std::string_view base) {
  std::string out;
  out.reserve(64);
  pack_onto(snapshot, base, out);
  return out;
}

namespace {

std::uint64_t word_at(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

constexpr std::uint64_t LOW_BITS = 0x0101010101010101ULL;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

// The first place from at (below end) where the two texts' bytes are alike
// (want_equal) or differ; end when there is none. Eight bytes at a time: in
// the exclusive or of two words a byte is zero where they are alike, and
// the lowest byte flagged by the zero-byte test is the first zero byte (a
// flag above it may be false).
template <bool want_equal>
std::size_t first_where(const char* a, const char* b, std::size_t at, std::size_t end) {
  if constexpr (std::endian::native == std::endian::little) {
    // Most of a snapshot is like its base: the long runs alike are passed
    // over thirty-two bytes at a time.
    if constexpr (!want_equal) {
      for (; at + 32 <= end; at += 32) {
        const std::uint64_t differ = (word_at(a + at) ^ word_at(b + at)) |
                                     (word_at(a + at + 8) ^ word_at(b + at + 8)) |
                                     (word_at(a + at + 16) ^ word_at(b + at + 16)) |
                                     (word_at(a + at + 24) ^ word_at(b + at + 24));
        if (differ != 0) break;
      }
    }
    for (; at + 8 <= end; at += 8) {
      const std::uint64_t differ = word_at(a + at) ^ word_at(b + at);
      const std::uint64_t found = want_equal ? (differ - LOW_BITS) & ~differ & HIGH_BITS : differ;
      if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (at < end && (a[at] == b[at]) != want_equal) ++at;
  return at;
}

}  // namespace

void pack_onto(std::string_view snapshot, std::string_view base, std::string& out) {
  put_varint(out, snapshot.size());
  std::size_t at = 0;
  const std::size_t common = std::min(snapshot.size(), base.size());
  while (at < snapshot.size()) {
    const std::size_t same = first_where<false>(snapshot.data(), base.data(), at, common);
    std::size_t differ = first_where<true>(snapshot.data(), base.data(), same, common);
    // Past the base's end every byte differs.
    if (differ == common) differ = snapshot.size();
    put_varint(out, same - at);
    put_varint(out, differ - same);
    out.append(snapshot.substr(same, differ - same));
    at = differ;
  }
}

std::string unpack(std::string_view packed, std::string_view base) {
  std::string out;
  unpack(packed, base, out);
  return out;
}

void unpack(std::string_view packed, std::string_view base, std::string& out) {
  std::size_t at = 0;
  std::size_t size = get_varint(packed, at);
  out.clear();
  out.reserve(size);
  while (out.size() < size && at < packed.size()) {
    std::size_t same = get_varint(packed, at);
    std::size_t differ = get_varint(packed, at);
    out.append(base.substr(out.size(), same));
    out.append(packed.substr(at, differ));
    at += differ;
  }
}

std::uint64_t key_hash(std::string_view bytes) {
  constexpr std::uint64_t MULTIPLIER = 0xff51afd7ed558ccdULL;
  std::uint64_t hash = 0x9e3779b97f4a7c15ULL ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    hash = (hash ^ word_at(bytes.data() + at)) * MULTIPLIER;
    hash ^= hash >> 32;
  }
  if (at < bytes.size()) {
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + at, bytes.size() - at);
    hash = (hash ^ tail) * MULTIPLIER;
  }
  // Every bit of the hash stirred into its low bits, which a table indexes by.
  hash ^= hash >> 33;
  hash *= 0xc4ceb9fe1a85ec53ULL;
  hash ^= hash >> 33;
  return hash;
}

}  // namespace kadrune::solve
