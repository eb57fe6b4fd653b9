// The checks of the world as a whole: what is never used or never met, and
// the rooms the player can reach.
#include <algorithm>
#include <set>

#include "checker.h"
#include "datafiles/data_catalogue.h"
#include "datafiles/line_fields.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune::check {

// Compares the loaded tables with the names gathered from the rules, so the rules must have been
// gone through first: with the name maps still empty, every flag would be told of as unused. Each
// table is skipped when it did not load, since its records would mean nothing.
void Checker::check_references() {
  if (loaded_flags_) {
    const std::string file(catalogue_entry(DataFileKind::PuzzleFlags).name);
    std::set<std::string> told;
    // Record i and line i belong together, so the loop ends at the shorter of the two.
    for (std::int16_t i = 0;
         i < engine_->puzzles.puzzle_flag_count && static_cast<std::size_t>(i) < flag_lines_.size();
         ++i) {
      std::string name(field_text(engine_->puzzles.records[i].name));
      int number = flag_lines_[static_cast<std::size_t>(i)].number;
      // A name with a space was told of at its line: no rule can name it.
      if (name.empty() || name.find(' ') != std::string::npos || !told.insert(name).second) {
        continue;
      }
      bool set = flags_set_.count(name) > 0, tested = flags_tested_.count(name) > 0;
      if (!set && !tested) {
        warning(file, number, "the flag " + name + " is never used by a rule");
      } else if (!set) {
        warning(file, number, "the flag " + name + " is tested but no rule sets it: it stays 0");
      } else if (!tested) {
        warning(file, number, "the flag " + name + " is set but no rule tests it");
      }
    }
  }
  if (loaded_items_) {
    const std::string file(catalogue_entry(DataFileKind::Items).name);
    for (std::int16_t i = 0;
         i < engine_->items.item_count && static_cast<std::size_t>(i) < item_lines_.size(); ++i) {
      const ItemRecord& item = engine_->items.records[i];
      std::string name(field_text(item.name));
      int number = item_lines_[static_cast<std::size_t>(i)].number;
      // An item the player carries from the start needs no room file to be met.
      bool met = item.location == USER_LOCATION || room_exists(item.location);
      // Both must fail: a rule that names the item may still bring it into play, so its room alone
      // proves nothing.
      if (items_named_.count(name) == 0 && !met) {
        warning(file, number,
                "the item " + name + " is never named by a rule and lies in room " +
                    std::to_string(item.location) +
                    ", which has no room file: the player never "
                    "meets it");
      }
    }
  }
  if (loaded_persons_) {
    const std::string file(catalogue_entry(DataFileKind::Persons).name);
    for (std::int16_t i = 0;
         i < engine_->persons.person_count && static_cast<std::size_t>(i) < person_lines_.size();
         ++i) {
      const PersonRecord& person = engine_->persons.records[i];
      std::string name(field_text(person.name));
      bool appears = false;
      // The second bound keeps the index below MAX_STOPS even when the stored count is larger.
      for (std::int16_t s = 0; s < person.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
           ++s) {
        std::int16_t room = person.stops[static_cast<std::size_t>(s)].room;
        // RAND_ROOM stands for no fixed room, so it counts as an appearance without a look for a
        // file.
        if (room == RAND_ROOM || room_exists(room)) appears = true;
      }
      if (persons_named_.count(name) == 0 && !appears) {
        warning(file, person_lines_[static_cast<std::size_t>(i)].number,
                "the person " + name +
                    " is never named by a rule and no stop leads to a room the player can enter");
      }
    }
  }
}

namespace {

// How many numbers an item line holds after its description: one means the
// weight was written and the room left out, so the weight is read as both.
int numbers_after_description(std::string_view line) {
  std::size_t open = line.find('"');
  // Without an opening quote the closing one is set to npos as well, and the whole line is then
  // counted.
  std::size_t close = open == std::string_view::npos ? open : line.find('"', open + 1);
  std::string_view rest = close == std::string_view::npos ? line : line.substr(close + 1);
  int count = 0;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A number starts at a digit that has no digit before it, so "120 7" counts as 2 rather than
    // 4.
    bool starts =
        rest[i] >= '0' && rest[i] <= '9' && (i == 0 || rest[i - 1] < '0' || rest[i - 1] > '9');
    if (starts) ++count;
  }
  return count;
}

std::string place(const Where& at) { return at.file + ":" + std::to_string(at.line); }

}  // namespace

// Items a rule needs that the player can never get: lying in a room without
// a room file, or not takeable, while no action moves or changes them.
void Checker::check_needed_items() {
  if (!loaded_items_) return;
  const std::string file(catalogue_entry(DataFileKind::Items).name);
  std::set<std::string> told;
  for (std::int16_t i = 0;
       i < engine_->items.item_count && static_cast<std::size_t>(i) < item_lines_.size(); ++i) {
    const ItemRecord& item = engine_->items.records[i];
    std::string name(field_text(item.name));
    auto tests = item_tests_.find(name);
    // Passes over items that start with the player, that some action changes, or that no condition
    // tests. The name is inserted only after those tests, so with duplicate names the first record
    // that gets this far is the one judged.
    if (item.location == USER_LOCATION || items_changed_.count(name) > 0 ||
        tests == item_tests_.end() || !told.insert(name).second) {
      continue;
    }
    const WorldLine& line = item_lines_[static_cast<std::size_t>(i)];
    const std::string room = std::to_string(item.location);
    // These point into the item's list of tests, which does not change while they are in use.
    const ItemTest* needs_here = nullptr;
    const ItemTest* needs_carried = nullptr;
    for (const ItemTest& test : tests->second) {
      // Picks the tests that staying in its own room does not meet. For an item lying in room 40,
      // TIL with 40 is left out, as it asks for nothing more, while TIL with 12, ROOM or USER
      // counts. TIS and EWL count without a look at a location, and NIL is never counted.
      bool elsewhere = test.code == "TIS" || test.code == "EWL" ||
                       (test.code == "TIL" && (test.where.find("ROOM") != std::string::npos ||
                                               test.where.find("USER") != std::string::npos ||
                                               parse_leading_int(test.where) != item.location));
      // The first such test is kept, as the warning names one place as its example.
      if (elsewhere && needs_here == nullptr) needs_here = &test;
      if (test.code == "TIL" && test.where.find("USER") != std::string::npos &&
          needs_carried == nullptr) {
        needs_carried = &test;
      }
    }
    // The missing room comes first: an item that cannot be met cannot be picked up either, so one
    // warning per item is enough.
    if (needs_here != nullptr && !room_exists(item.location)) {
      std::string one_number = numbers_after_description(bare(line.text)) == 1
                                   ? " (the line holds one number after the description, read as "
                                     "both the weight and the room)"
                                   : "";
      warning(file, line.number,
              "the item " + name + " lies in room " + room + one_number +
                  ", which has no room file, and no action moves it, but " + place(needs_here->at) +
                  " needs it (" + needs_here->code + "): the player never meets it");
    } else if (needs_carried != nullptr && item.status != 1) {
      warning(file, line.number,
              "the item " + name +
                  " cannot be taken (no OK on its line) and no action moves it, but " +
                  place(needs_carried->at) + " needs it carried (" + needs_carried->code + " " +
                  name + " " + needs_carried->where + "), which never holds");
    }
  }
}

void Checker::check_fired_count() {
  // One reset in any script silences both warnings, so this must wait until all scripts have been
  // gone through. The readers are keyed by code, which gives at most one warning for each code
  // however often it is used.
  if (resets_count_) return;
  for (const auto& [code, at] : count_readers_) {
    warning(at.file, at.line,
            code == "NOT"
                ? "NOT holds only while no rule has fired since the last INIT, and no script has "
                  "an INIT: once a rule has fired, NOT never holds again"
                : "TFD prints its quip only while no rule has fired since the last INIT, and no "
                  "script has an INIT: once a rule has fired, it never prints again");
  }
}

// Walks the exits outward from FIRST_ROOM with a stack of rooms still to visit, then warns of each
// room file the walk did not touch. It follows an exit whatever conditions guard it, so a room
// counted as reached may still be closed in play.
void Checker::check_rooms() {
  // Rooms the start room leads to, by the rules of each room and of GP.DAT.
  std::set<int> reached = {FIRST_ROOM};
  std::vector<int> todo = {FIRST_ROOM};
  while (!todo.empty()) {
    int room = todo.back();
    todo.pop_back();
    // The rules of GP.DAT, kept under -1, apply in whichever room the player stands, so their
    // exits are added to those of the room.
    for (int source : {room, -1}) {
      // A room without exits gets an empty set here, which adds nothing to the walk or to the
      // search below.
      for (int next : leads_to_[source]) {
        // A room is pushed only when first reached, so loops such as 1 to 2 and back to 1 come to
        // an end.
        if (reached.insert(next).second) todo.push_back(next);
      }
    }
  }
  for (const auto& script : rooms_) {
    if (reached.count(script->room) > 0) continue;
    // Tells apart two causes. The exits of GP.DAT are all reached by now, so a match can only come
    // from a room that is itself unreached, possibly this very one: a room 7 whose own rule holds
    // the only UUL 7 counts as named.
    bool named = std::any_of(leads_to_.begin(), leads_to_.end(), [&](const auto& entry) {
      return entry.second.count(script->room) > 0;
    });
    warning(script->name, 0,
            named ? "no rule leads to this room from the start room: its UUL " +
                        std::to_string(script->room) + " are only in rooms the player never reaches"
                  : "no rule leads to this room: no UUL " + std::to_string(script->room) +
                        " in any script");
  }
}

}  // namespace kadrune::check
