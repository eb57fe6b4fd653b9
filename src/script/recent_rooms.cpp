#include "script/recent_rooms.h"

#include <algorithm>
#include <optional>

namespace kadrune {

bool RecentRooms::holds(std::string_view name) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const Kept& kept) {
    return kept.table && kept.table->lines.source() && kept.table->lines.source()->name == name;
  });
}

bool RecentRooms::exchange(ScriptTable& table, std::string_view name, const FileStamp& stamp) {
  for (Kept& kept : kept_) {
    if (!kept.table) continue;
    const std::optional<ScriptSource>& source = kept.table->lines.source();
    if (!source || source->name != name) continue;
    if (source->stamp != stamp) {
      kept.table->lines.set_source(std::nullopt);
      return false;
    }
    table.lines.exchange(kept.table->lines);
    table.count = table.lines.source()->count;
    kept.left_at = ++moves_;
    return true;
  }
  return false;
}

void RecentRooms::keep(ScriptTable& table) {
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
  table.lines.exchange(place->table->lines);
  table.lines.set_source(std::nullopt);
  place->left_at = ++moves_;
}

}  // namespace kadrune
