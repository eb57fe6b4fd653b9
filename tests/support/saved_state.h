// Everything a save set holds, as the engine has it in memory, to compare a
// game before and after a save or restore.
#pragma once

#include <array>
#include <string>

#include "engine.h"

namespace kadrune::testing {

struct Snapshot {
  std::string state, items, persons, puzzles;
  std::array<int, 4> counts;
  bool operator==(const Snapshot&) const = default;
};

template <typename Table>
std::string image_of(const Table& records) {
  std::string image;
  for (const auto& r : records) {
    auto bytes = r.encode();
    image.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  return image;
}

inline Snapshot snapshot(const Engine& e) {
  auto state = e.state.encode();
  return {std::string(reinterpret_cast<const char*>(state.data()), state.size()),
          image_of(e.items.records),
          image_of(e.persons.records),
          image_of(e.puzzles.records),
          {e.puzzles.puzzle_flag_count, e.items.item_count, e.persons.person_count, e.room_total}};
}

inline const char* const EXTENSIONS[] = {".USR", ".ITM", ".TCH", ".PZL", ".DAT"};

// The member of the set GAME whose file the nth read of the disk reads, as
// the set is read in order in reads of 8192 bytes, each file to the read
// that finds its end: two reads for each but the item table, which takes
// three.
inline std::string member_of_read(int nth) {
  const int reads[] = {2, 3, 2, 2, 2};
  for (int i = 0; i < 5; ++i) {
    if (nth <= reads[i]) return std::string("GAME") + EXTENSIONS[i];
    nth -= reads[i];
  }
  return "";
}

}  // namespace kadrune::testing
