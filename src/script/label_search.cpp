/*
 * Resolves a label to a line index by substring search and remembers the answer, misses included.
 * Each call first compares both tables' revisions and counts with those the answers came from, and
 * drops them all on a difference.
 */
#include "script/label_search.h"

#include "script/script_table.h"

namespace kadrune {

LabelSearch::Tables LabelSearch::tables_of(const ScriptTable& room, const ScriptTable& general) {
  return Tables{room.lines.revision(), general.lines.revision(), room.count, general.count};
}

std::int16_t LabelSearch::find(const ScriptTable& room, const ScriptTable& general,
                               std::string_view label) {
  const Tables tables = tables_of(room, general);
  if (!(tables == tables_) || found_.size() >= MAX_KEPT) {
    found_.clear();
    tables_ = tables;
  }
  std::string mark = std::string(label) + ":";
  if (auto kept = found_.find(mark); kept != found_.end()) return kept->second;
  std::int16_t found = -1;
  for (const ScriptTable* table : {&room, &general}) {
    for (std::int16_t i = 0; i < table->count; ++i) {
      if (table->lines[static_cast<std::size_t>(i)].text().find(mark) != std::string_view::npos) {
        found = i;
      }
    }
  }
  found_.emplace(std::move(mark), found);
  return found;
}

}  // namespace kadrune
