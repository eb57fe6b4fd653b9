// The lines of the room left last, as they were read and worked out, each
// with the stamp of its file: a room entered again whose file one stat shows
// unchanged is not read, descrambled or worked out again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/byte_source.h"
#include "script/rule_index.h"
#include "script/script_table.h"

namespace kadrune {

class RecentRooms {
 public:
  // The room left last: a player goes back and forth between neighbours,
  // and each room kept costs the memory of a table (a tenth of the memory
  // the program may take).
  static constexpr std::size_t KEPT = 1;

  // Whether lines of that file are kept.
  bool holds(std::string_view name) const;
  // Puts the kept lines of that file in place of the table's, when the file
  // still has that stamp, and keeps the table's lines in their place; true
  // when it did. Lines of that file with another stamp are forgotten.
  // The index of the kept lines, when it was up to date as they were kept,
  // comes back with them in place of the table's index.
  bool exchange(ScriptTable& table, RuleIndex& index, std::string_view name,
                const FileStamp& stamp);
  // Keeps the table's lines, when they were read whole from a file, in
  // place of those of the room left longest ago, and their index when it is
  // up to date; the table is left with lines of no file, to be read into.
  void keep(ScriptTable& table, RuleIndex& index);

 private:
  struct Kept {
    std::unique_ptr<ScriptTable> table;
    RuleIndex index;
    bool index_current = false;
    std::uint64_t left_at = 0;
  };
  std::array<Kept, KEPT> kept_;
  std::uint64_t moves_ = 0;
};

}  // namespace kadrune
