/*
 * Trades script lines and their rule index between the live table and a kept place. Both sides are
 * swapped, so the room being left takes the place of the one coming back. A table's source names
 * its file, and lines without one are neither found nor kept.
 */
#include "script/recent_rooms.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kadrune {

namespace {

// The index is that of all the lines the table read from its file.
bool holds_current_index(const ScriptTable& table, const RuleIndex& index) {
  return table.lines.source() && index.is_current_for(table, table.lines.source()->count);
}

}  // namespace

bool RecentRooms::holds(std::string_view name) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& kept) {
    return kept.table && kept.table->lines.source() && kept.table->lines.source()->name == name;
  });
}

bool RecentRooms::exchange(ScriptTable& table, RuleIndex& index, std::string_view name,
                           const FileStamp& stamp) {
  for (Kept& kept : kept_) {
    if (!kept.table) continue;
    const std::optional<ScriptSource>& source = kept.table->lines.source();
    if (!source || source->name != name) continue;
    // Clearing the source makes later lookups pass over the stale lines, while the place keeps its
    // table for reuse.
    if (source->stamp != stamp) {
      kept.table->lines.set_source(std::nullopt);
      return false;
    }
    // Asked before the exchange, while the table still holds the lines this index was worked out
    // from.
    const bool index_current = holds_current_index(table, index);
    table.lines.exchange(kept.table->lines);
    table.count = table.lines.source()->count;
    std::swap(index, kept.index);
    // The index is tied to a table's address and revision, so it must be bound again after the
    // trade.
    if (kept.index_current) index.taken_back_by(table, table.count);
    kept.index_current = index_current;
    kept.left_at = ++moves_;
    return true;
  }
  return false;
}

void RecentRooms::keep(ScriptTable& table, RuleIndex& index) {
  if (!table.lines.source()) return;
  // A place never used first, then the room left longest ago.
  Kept* place = &kept_.front();
  for (Kept& kept : kept_) {
    if (!kept.table) {
      place = &kept;
      break;
    }
    if (kept.left_at < place->left_at) place = &kept;
  }
  if (!place->table) place->table = std::make_unique<ScriptTable>();
  place->index_current = holds_current_index(table, index);
  table.lines.exchange(place->table->lines);
  // The lines traded in are leftovers, and must not pass for a file's.
  table.lines.set_source(std::nullopt);
  std::swap(index, place->index);
  place->left_at = ++moves_;
}

}  // namespace kadrune
