/*
 * Notes the script lines an engine fires, as sets of line numbers per file, and checks a world's
 * condition and action lines against them. Both sides meet on one key, the folder's name for the
 * file in upper case. The listing reads the script lines afresh from the world and sorts them by
 * their text alone, so it sees only the marks made before it is called.
 */
#include "rule_coverage.h"

#include <algorithm>
#include <utility>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "engine.h"
#include "script/conditions.h"
#include "script/script_table.h"
#include "text/ascii.h"

namespace kadrune::tools {

void FiredLines::line_fired(const ScriptTable& table, std::int16_t index) {
  const std::string general(catalogue_entry(DataFileKind::GeneralScript).name);
  // The table is told by its address: one that is not the engine's general script counts as the
  // current room's, so room_file_name must still name the room whose line fired.
  const std::string& file = &table == &engine_.general_script ? general : engine_.room_file_name;
  mark(file, script_line_of(table, index));
}

// Rules fire in runs of one file, and the folder is searched for a name
// the engine gives only the first time.
void FiredLines::mark(const std::string& file, int line) {
  if (last_lines_ == nullptr || file != last_file_) {
    auto known = by_engine_name_.find(file);
    if (known == by_engine_name_.end()) {
      // The address kept here stays good because a std::map does not move its elements on
      // insertion. Spellings that lead to one file in the folder share one set.
      known = by_engine_name_.emplace(file, &fired_[upper_cased(world_.name_in_folder(file))]).first;
    }
    last_file_ = file;
    last_lines_ = known->second;
  }
  last_lines_->insert(line);
}

bool FiredLines::fired(const std::string& file, int line) const {
  auto lines = fired_.find(upper_cased(file));
  return lines != fired_.end() && lines->second.count(line) > 0;
}

namespace {

// The code TFD among the condition codes.
std::uint32_t tfd_code() {
  const auto catalogue = condition_catalogue();
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (catalogue[i].code == "TFD") return std::uint32_t{1} << i;
  }
  // With no bit set, holds_tfd is false for every line and no rule is left out.
  return 0;
}

}  // namespace

bool holds_tfd(std::string_view line) {
  const std::uint32_t tfd = tfd_code();
  std::string_view rest = line;
  while (std::optional<std::string_view> token = next_condition_token(rest)) {
    if ((find_condition_codes(*token).codes & tfd) != 0) return true;
  }
  return false;
}


NeverFired list_never_fired(const WorldFolder& world, const FiredLines& fired) {
  NeverFired result;
  const DataFileEntry& row = catalogue_entry(DataFileKind::RoomScript);
  std::vector<std::string> files;
  const std::string general(catalogue_entry(DataFileKind::GeneralScript).name);
  if (world.find(general) != nullptr) files.push_back(world.name_in_folder(general));
  std::vector<std::pair<int, std::string>> rooms;
  for (const WorldFile& file : world.files()) {
    int room = room_of_file_name(file.name);
    if (room >= 0) rooms.emplace_back(room, file.name);
  }
  // Sorting by number puts 2.DAT before 10.DAT, which sorting by name would not.
  std::sort(rooms.begin(), rooms.end());
  for (const auto& room : rooms) files.push_back(room.second);
  for (const std::string& file : files) {
    std::vector<WorldLine> lines = world.lines(file, row.read_size);
    // Whether the rule's condition lines so far all hold TFD, and the rule
    // has one: its action lines never run either.
    bool quip_only = false;
    bool in_conditions = false;
    for (std::size_t i = 0; i < lines.size() && i < MAX_SCRIPT_LINES; ++i) {
      std::string text = upper_cased(lines[i].text);
      cut_line_end(text);
      const bool action = !text.empty() && text[0] == '*';
      const bool condition = !action && text.find('?') != std::string::npos;
      if (condition) {
        // The first condition after another kind of line opens a new rule, so the test starts
        // again from true.
        quip_only = (in_conditions ? quip_only : true) && holds_tfd(text);
        in_conditions = true;
      } else {
        in_conditions = false;
        // An action line leaves quip_only as it is, so the flag lasts through the rule's actions;
        // any other line that is no condition ends it.
        if (!action) quip_only = false;
      }
      if ((!action && !condition) || quip_only) continue;
      ++result.rule_lines;
      if (!fired.fired(file, lines[i].number)) {
        // The upper-cased copy served only the tests; the listing shows the author's own spelling.
        std::string written = lines[i].text;
        cut_line_end(written);
        result.lines.push_back(file + ":" + std::to_string(lines[i].number));
        result.texts.push_back(std::move(written));
      }
    }
  }
  return result;
}

}  // namespace kadrune::tools
