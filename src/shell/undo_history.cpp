#include "shell/undo_history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "datafiles/byte_blocks.h"
#include "datafiles/varints.h"
#include "engine.h"
#include "shell/play_image.h"
#include "world/text_field.h"

namespace kadrune {

namespace {

// The copies are compared with the engine's tables byte for byte: a record
// has no padding, so equal bytes are equal records.
static_assert(std::has_unique_object_representations_v<ItemRecord> &&
              std::has_unique_object_representations_v<PersonRecord> &&
              std::has_unique_object_representations_v<PuzzleFlag>);

// Appends the runs where now differs from the image at `at` (the image's
// bytes, the other side) and puts now into the image. Runs closer than a
// few bytes are one: a run costs two numbers.
void diff_into(std::string& change, std::string& image, std::size_t at, const char* now,
               std::size_t size) {
  constexpr std::size_t JOIN = 4;
  char* old = image.data() + at;
  std::size_t i = 0;
  while (i < size) {
    // A stretch of 64 bytes at a time over what is alike, then eight.
    constexpr std::size_t STRETCH = 64;
    if (i + STRETCH <= size && bytes_alike(old + i, now + i, STRETCH)) {
      i += STRETCH;
      continue;
    }
    if (i + 8 <= size) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, old + i, 8);
      std::memcpy(&b, now + i, 8);
      if (a == b) {
        i += 8;
        continue;
      }
    }
    if (old[i] == now[i]) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    for (std::size_t same = 0; end < size && same < JOIN; ++end) {
      same = old[end] == now[end] ? same + 1 : 0;
      if (same == JOIN) {
        end -= JOIN - 1;
        break;
      }
    }
    put_varint(change, at + i);
    put_varint(change, end - i);
    change.append(old + i, end - i);
    std::memcpy(old + i, now + i, end - i);
    i = end;
  }
}

// Calls changed(i) for every record in [0, count) that differs from its
// copy: runs of records of about half a kilobyte that are alike are passed
// over whole, so the table is read once.
template <typename Record, typename Changed>
void find_changed(const Record* records, const Record* copies, std::size_t count,
                  Changed&& changed) {
  constexpr std::size_t RUN = (512 + sizeof(Record) - 1) / sizeof(Record);
  for (std::size_t from = 0; from < count; from += RUN) {
    const std::size_t to = std::min(count, from + RUN);
    if (bytes_alike(records + from, copies + from, (to - from) * sizeof(Record))) continue;
    for (std::size_t i = from; i < to; ++i) {
      if (!bytes_alike(records + i, copies + i, sizeof(Record))) changed(i);
    }
  }
}

// What a move can change of a record, as words that differ exactly when
// it differs while the two records' fixed fields are alike: the last eight
// bytes of a record hold an item's status, weight and location, a person's
// location and a flag's value; a person's alive switch is a word of its
// own. Whatever else the words take in is fixed.
template <typename Field>
std::uint64_t word_at(const Field& field) {
  static_assert(sizeof(Field) <= 8);
  std::uint64_t word = 0;
  std::memcpy(&word, &field, sizeof field);
  return word;
}
template <typename Record>
std::uint64_t last_word(const Record& record) {
  std::uint64_t word = 0;
  std::memcpy(&word, reinterpret_cast<const char*>(&record + 1) - 8, 8);
  return word;
}
static_assert(offsetof(ItemRecord, status) >= sizeof(ItemRecord) - 8 &&
              offsetof(PersonRecord, location) >= sizeof(PersonRecord) - 8 &&
              offsetof(PuzzleFlag, value) >= sizeof(PuzzleFlag) - 8);
std::uint64_t moved_difference(const ItemRecord& a, const ItemRecord& b) {
  return last_word(a) ^ last_word(b);
}
std::uint64_t moved_difference(const PersonRecord& a, const PersonRecord& b) {
  return (last_word(a) ^ last_word(b)) | (word_at(a.alive) ^ word_at(b.alive));
}
std::uint64_t moved_difference(const PuzzleFlag& a, const PuzzleFlag& b) {
  return last_word(a) ^ last_word(b);
}

// Puts into the image what a move can change of a record whose fixed
// fields are the image's already, encoded as the record's encode() puts it.
void put_moved(std::string& change, std::string& image, std::size_t at, const ItemRecord& r) {
  static_assert(ItemRecord::WEIGHT_AT == ItemRecord::STATUS_AT + 2 &&
                ItemRecord::LOCATION_AT == ItemRecord::STATUS_AT + 4);
  unsigned char bytes[6];
  put_int16(bytes, r.status);
  put_int16(bytes + 2, r.weight);
  put_int16(bytes + 4, r.location);
  diff_into(change, image, at + ItemRecord::STATUS_AT, reinterpret_cast<const char*>(bytes), 6);
}
void put_moved(std::string& change, std::string& image, std::size_t at, const PersonRecord& r) {
  unsigned char bytes[2];
  put_int16(bytes, r.alive);
  diff_into(change, image, at + PersonRecord::ALIVE_AT, reinterpret_cast<const char*>(bytes), 2);
  put_int16(bytes, r.location);
  diff_into(change, image, at + PersonRecord::LOCATION_AT, reinterpret_cast<const char*>(bytes), 2);
}
void put_moved(std::string& change, std::string& image, std::size_t at, const PuzzleFlag& f) {
  const char value = static_cast<char>(f.value);
  diff_into(change, image, at + PuzzleFlag::VALUE_AT, &value, 1);
}

// Puts the changes of the first count records into the image and the
// copies. While the table's fixed fields carry the copies' mark, only what
// a move can change is compared, eight records at a time; else the records
// are compared whole.
template <typename Table>
void table_changes(std::string& change, std::string& image, std::size_t at, const Table& table,
                   Table& copies, std::size_t count) {
  auto put = [&](std::size_t i) {
    const auto bytes = table.records[i].encode();
    diff_into(change, image, at + i * bytes.size(), reinterpret_cast<const char*>(bytes.data()),
              bytes.size());
    copies.records[i] = table.records[i];
  };
  if (table.fixed == copies.fixed) {
    constexpr std::size_t RECORD_SIZE = sizeof(table.records[0].encode());
    auto put_move = [&](std::size_t i) {
      put_moved(change, image, at + i * RECORD_SIZE, table.records[i]);
      copies.records[i] = table.records[i];
    };
    // Records of a few words (the flags) are fewer reads compared whole:
    // their fixed fields are alike, so only a move makes them differ.
    if constexpr (sizeof(table.records[0]) <= 16) {
      find_changed(table.records.data(), copies.records.data(), count, put_move);
      return;
    }
    constexpr std::size_t RUN = 8;
    for (std::size_t from = 0; from < count; from += RUN) {
      const std::size_t to = std::min(count, from + RUN);
      std::uint64_t differ = 0;
      for (std::size_t i = from; i < to; ++i) {
        differ |= moved_difference(table.records[i], copies.records[i]);
      }
      if (differ == 0) continue;
      for (std::size_t i = from; i < to; ++i) {
        if (moved_difference(table.records[i], copies.records[i]) != 0) put_move(i);
      }
    }
    return;
  }
  find_changed(table.records.data(), copies.records.data(), count, put);
  copies.fixed = table.fixed;
}

bool same_layout(const PlayImageLayout& a, const PlayImageLayout& b) {
  return a.items == b.items && a.persons == b.persons && a.flags == b.flags &&
         a.far_rooms == b.far_rooms;
}

}  // namespace

UndoHistory::UndoHistory(std::size_t levels) : levels_(levels == 0 ? 1 : levels) {}

void UndoHistory::keep_copies(const Engine& engine) {
  items_ = engine.items;
  persons_ = engine.persons;
  flags_ = engine.puzzles;
}

void UndoHistory::start(const Engine& engine) {
  image_ = capture_play_image(engine);
  header_.assign(PlayImageLayout::RECORDS_AT, '\0');
  keep_copies(engine);
  first_ = undoable_ = redoable_ = 0;
}

void UndoHistory::changes_in(const Engine& engine, std::string& change) {
  const std::optional<PlayImageLayout> kept = PlayImageLayout::of(image_);
  const PlayImageLayout now = PlayImageLayout::of(engine);
  // A move that changed a count or the rooms seen past 255 (a RESTORE,
  // say) keeps the whole image before it.
  if (!kept || !same_layout(*kept, now) || now.far_rooms > 0) {
    change.push_back('W');
    change.append(image_);
    image_ = capture_play_image(engine);
    keep_copies(engine);
    return;
  }
  change.push_back('D');
  put_play_image_header(engine, header_);
  diff_into(change, image_, 0, header_.data(), header_.size());
  table_changes(change, image_, now.items_at(), engine.items, items_, now.items);
  table_changes(change, image_, now.persons_at(), engine.persons, persons_, now.persons);
  table_changes(change, image_, now.flags_at(), engine.puzzles, flags_, now.flags);
}

void UndoHistory::take(const Engine& engine, const std::string& line) {
  if (!started()) {
    start(engine);
    return;
  }
  if (undoable_ == levels_.size()) {
    first_ = (first_ + 1) % levels_.size();
    --undoable_;
  }
  Level& level = slot(undoable_);
  level.line = line;
  level.change.clear();
  changes_in(engine, level.change);
  ++undoable_;
  redoable_ = 0;
}

void UndoHistory::swap_in(Engine& engine, Level& level) {
  std::string& change = level.change;
  if (!change.empty() && change[0] == 'W') {
    std::string other = change.substr(1);
    change.resize(1);
    change.append(image_);
    image_ = std::move(other);
  } else {
    for (std::size_t at = 1; at < change.size();) {
      const std::size_t offset = get_varint(change, at);
      const std::size_t length = get_varint(change, at);
      if (offset + length > image_.size() || at + length > change.size()) {
        throw std::logic_error("an undo level does not fit its image");
      }
      std::swap_ranges(change.begin() + static_cast<std::ptrdiff_t>(at),
                       change.begin() + static_cast<std::ptrdiff_t>(at + length),
                       image_.begin() + static_cast<std::ptrdiff_t>(offset));
      at += length;
    }
  }
  if (Status restored = restore_play_image(engine, image_); !restored) {
    throw std::logic_error("an undo level gives no image: " + restored.reason());
  }
  keep_copies(engine);
}

std::optional<std::string> UndoHistory::undo(Engine& engine) {
  if (undoable_ == 0) return std::nullopt;
  --undoable_;
  ++redoable_;
  Level& level = slot(undoable_);
  swap_in(engine, level);
  return level.line;
}

std::optional<std::string> UndoHistory::redo(Engine& engine) {
  if (redoable_ == 0) return std::nullopt;
  Level& level = slot(undoable_);
  ++undoable_;
  --redoable_;
  swap_in(engine, level);
  return level.line;
}

}  // namespace kadrune
