// The solver's states: the engine's image of a game between two turns
// (shell/play_image.h), taken and put back whole, with the keys the search
// tells states apart by and their packing. Between two turns no line is
// pending (the solver types no comma), so the image is all a turn needs.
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
#include "shell/play_image.h"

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

// The script of every room file, each read once from the world's folder, by
// an engine of its own that shows nothing: what a restore puts into the
// engine's room table when the engine holds another.
class RoomScripts : public RoomRulesSource {
 public:
  RoomScripts(DataDirectory& data, const ScrambleKey& key);
  // A failure when the room has no file.
  Status load(Engine& engine, std::string_view file_name) override;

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
  std::map<std::string, ScriptTable, std::less<>> tables_;
};

class SnapshotFormat {
 public:
  explicit SnapshotFormat(KeyFields key);

  std::string take(const Engine& engine) const;
  // The same into snapshot, whose memory is used again.
  void take(const Engine& engine, std::string& snapshot) const;
  // Puts the engine back into the snapshot's state, the room's script
  // included (unless the engine holds it already); prints nothing and runs
  // no rule.
  Status restore(Engine& engine, std::string_view snapshot, RoomScripts& scripts) const;
  // The snapshot with what the key leaves out made the same in every state.
  std::string key(std::string_view snapshot) const;
  // The same into key, whose memory is used again.
  void key(std::string_view snapshot, std::string& key) const;
  // The key with what only the passing of time changes made the same in
  // every state too: where the persons are and the fired-rule counter. Two
  // states alike in it differ in no item, flag, room or mark.
  std::string world_key(std::string_view snapshot) const;
  // The player's room in the snapshot.
  static std::int16_t room(std::string_view snapshot);
  // The points scored in the snapshot.
  static std::int16_t points(std::string_view snapshot);
  // Where a snapshot (and its key) holds the marks of the rooms seen, a bit
  // a room: the first byte and the number of bytes.
  std::size_t visited_at() const { return PlayImageLayout::ROOMS_SEEN_AT; }
  std::size_t visited_bytes() const { return PlayImageLayout::ROOMS_SEEN_SIZE; }

 private:
  std::vector<std::size_t> person_locations(std::string_view snapshot) const;

  KeyFields key_fields_;
};

// A snapshot stored as its difference from a base snapshot (most of the
// world's tables never change in play): the runs of equal bytes and the
// bytes that differ. pack and unpack are each other's inverse for one base,
// and two snapshots pack alike exactly when their bytes are alike.
std::string pack(std::string_view snapshot, std::string_view base);
// The packed snapshot added to the end of out.
void pack_onto(std::string_view snapshot, std::string_view base, std::string& out);
std::string unpack(std::string_view packed, std::string_view base);
// The same into out, whose memory is used again.
void unpack(std::string_view packed, std::string_view base, std::string& out);

// A 64-bit hash of the bytes, read eight at a time, for the tables of
// states.
std::uint64_t key_hash(std::string_view bytes);

}  // namespace kadrune::solve
