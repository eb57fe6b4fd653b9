// SAVE and RESTORE: the dialogue that names a saved game, and the set of
// five files that holds the game state record, the item, person and flag
// tables and their counts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"
#include "script/puzzle_flags.h"
#include "world/game_state.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

struct Engine;

// A file of the set: its name is the save's name and this extension.
struct SaveSetMember {
  std::string_view extension;
  // The byte image it holds; 0 for the text file of counts.
  std::size_t image_size;
};

// In the order they are written and read.
inline constexpr SaveSetMember SAVE_SET[] = {
    {".USR", GAME_STATE_SIZE},
    {".ITM", MAX_ITEMS* ITEM_RECORD_SIZE},
    {".TCH", MAX_PERSONS* PERSON_RECORD_SIZE},
    {".PZL", MAX_PUZZLE_FLAGS* PUZZLE_FLAG_SIZE},
    {".DAT", 0},
};
enum SaveSetFile : std::size_t { STATE_FILE, ITEMS_FILE, PERSONS_FILE, FLAGS_FILE, COUNTS_FILE };
inline constexpr std::size_t SAVE_SET_IMAGES = COUNTS_FILE;

// A name and its four-character extension fit a 30-byte path.
inline constexpr std::size_t MAX_SAVE_NAME_LENGTH = 25;

// Runs the SAVE dialogue and writes the set, held for this game alone from
// the look at what stands under its names to the last file. All five files
// are written or none: a failed save leaves the earlier set on disk as it
// was, and the player is told why. A name with a control character is
// refused and does not become the default.
void save_game(Engine& engine);
// Runs the RESTORE dialogue and reads the set, held for this game alone.
// All five files are read and checked before anything changes; a missing or
// damaged set changes nothing but the default name, and the player is told
// why.
void restore_game(Engine& engine);

// Puts the game back as the five files of a set hold it, files in the
// order and form save_set_files gives them, checked as RESTORE checks a set
// it reads from disk: all or nothing. Nothing is printed and the room's
// script is not touched; the caller loads it for the restored room.
Status restore_save_set_files(Engine& engine,
                              const std::vector<std::pair<std::string, std::string>>& files);

// The extensions of the five files of a set, in order: ".USR", ...
std::vector<std::string> save_set_extensions();

// The five files of the set called name, with what they would hold now.
std::vector<std::pair<std::string, std::string>> save_set_files(const Engine& engine,
                                                                const std::string& name);

}  // namespace kadrune
