// Where GOTO finds its label: the last line holding the label followed by
// ':', searched in the room's script and then in the general script. The
// tables do not change while the rules run, so the place found for a label
// is kept until either table changes: a loop that jumps to the same labels
// over and over searches the tables once for each, whatever their lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kadrune {

struct ScriptTable;

class LabelSearch {
 public:
  // The index of the line that holds label + ":", -1 when none does.
  std::int16_t find(const ScriptTable& room, const ScriptTable& general, std::string_view label);

 private:
  // What the places kept were found in.
  struct Tables {
    std::uint64_t room_revision = 0, general_revision = 0;
    std::int16_t room_count = -1, general_count = -1;
    bool operator==(const Tables&) const = default;
  };
  static Tables tables_of(const ScriptTable& room, const ScriptTable& general);

  // At most one label for every line of the two tables is kept: more are
  // only written by hand, and make the places start afresh.
  static constexpr std::size_t MAX_KEPT = 1024;
  Tables tables_;
  std::unordered_map<std::string, std::int16_t> found_;
};

}  // namespace kadrune
