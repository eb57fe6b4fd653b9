// A game between two turns as bytes, and back: the byte images a save set
// holds (the game state record and the records of the item, person and flag
// tables, each as a saved game writes it before complementing it), with the
// tables' counts, and what the turn loop keeps from one turn to the next
// that a saved game leaves out: the fired-rule counter, the random
// accumulator, the jive switch and the rooms the player has seen. Only the
// records in use are kept: no turn changes a table's count or a record past
// it (every search and every change of a table stops at its count), so a
// restore leaves those as they are. The room's script is not part of it: it
// is the room's file, put back on restore.
//
// Between two turns no line is pending (the solver types no comma), the
// turn buffers are empty, and the budget, the cursor and the quoted text are
// set afresh by the next turn before anything reads them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"
#include "platform/outcome.h"
#include "platform/save_files.h"

namespace kadrune::solve {

// Which fields the state key keeps beside the world's tables, the room and
// the alive flag. The carried weight (worked out again before any rule reads
// it), the points and the room's name (which no rule reads) are never in it,
// and the fired-rule counter only as "none fired" or "some fired", all that
// TFD and NOT test.
struct KeyFields {
  bool clock = true;     // day, hour and minute
  bool moves = true;     // the move counter
  bool random = true;    // the random accumulator
  bool insanity = true;  // the insanity
  // Where each person of the table is, by index: the room, or only whether
  // it is the player's room (false), which is all that TPL and NPL with
  // ROOM ask. Persons past the end keep their room.
  std::vector<bool> person_rooms;
};

// The script of every room, each read once from the world's folder, by an
// engine of its own that shows nothing: what a restore puts into the
// engine's room table.
class RoomScripts {
 public:
  RoomScripts(DataDirectory& data, const ScrambleKey& key);
  // None when the room has no file.
  const ScriptTable* of(std::int16_t room);

 private:
  class Silent : public Console {
   public:
    void write(std::string_view) override {}
    std::optional<std::string> read_line(std::size_t) override { return std::nullopt; }
    std::optional<unsigned char> read_key() override { return std::nullopt; }
    void warn(std::string_view) override {}
  };
  Silent console_;
  DiskSaveFiles saves_;
  Engine loader_;
  std::map<std::int16_t, ScriptTable> tables_;
};

class SnapshotFormat {
 public:
  // rooms: the rooms whose visited mark is kept (those with a room file;
  // no other room can become the player's).
  SnapshotFormat(std::vector<std::int16_t> rooms, KeyFields key);

  std::string take(const Engine& engine) const;
  // Puts the engine back into the snapshot's state, the room's script
  // included (unless the engine holds it already); prints nothing and runs
  // no rule.
  Status restore(Engine& engine, std::string_view snapshot, RoomScripts& scripts) const;
  // The snapshot with what the key leaves out made the same in every state.
  std::string key(std::string_view snapshot) const;
  // The key with what only the passing of time changes made the same in
  // every state too: where the persons are and the fired-rule counter. Two
  // states alike in it differ in no item, flag, room or mark.
  std::string world_key(std::string_view snapshot) const;
  // The player's room in the snapshot.
  static std::int16_t room(std::string_view snapshot);
  // The points scored in the snapshot.
  static std::int16_t points(std::string_view snapshot);
  // Where a snapshot (and its key) holds the marks of the rooms seen, a bit
  // a room in the order given: the first byte and the number of bytes.
  std::size_t visited_at() const;
  std::size_t visited_bytes() const { return (rooms_.size() + 7) / 8; }
  // Where the records' images begin.
  std::size_t records_at() const;

 private:
  std::vector<std::size_t> person_locations(std::string_view snapshot) const;

  std::vector<std::int16_t> rooms_;
  KeyFields key_fields_;
};

// A snapshot stored as its difference from a base snapshot (most of the
// world's tables never change in play): the runs of equal bytes and the
// bytes that differ. pack and unpack are each other's inverse for one base,
// and two snapshots pack alike exactly when their bytes are alike.
std::string pack(std::string_view snapshot, std::string_view base);
std::string unpack(std::string_view packed, std::string_view base);

// 64-bit FNV-1a.
std::uint64_t fnv1a(std::string_view bytes);

}  // namespace kadrune::solve
