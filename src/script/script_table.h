// The two script tables (the current room's and the general rules), their
// loaders, and the start-up script that runs once without being stored.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/data_catalogue.h"

namespace kadrune {

struct Engine;

// A stored line holds what one read of a script file gives.
inline constexpr std::size_t MAX_SCRIPT_LINE_LENGTH =
    data_file_spec(DataFileKind::RoomScript).read_size - 1;

// Entries hold lines exactly as read and descrambled, line feed included.
// Entries at count and beyond keep what an earlier, longer load left; nothing
// reads them.
struct ScriptTable {
  std::array<std::string, MAX_SCRIPT_LINES> lines;
  std::int16_t count = 0;
};

// Kept for the shape of start-up: the tables exist from the start, so there
// is nothing to allocate, but the call marks the point where they are ready.
void allocate_script_tables(Engine& engine);
void load_general_script(Engine& engine);
// Returns once the file exists and RoomScript holds its lines; until then it
// asks for the alternate disk.
void load_room_script(Engine& engine, std::string_view file_name);
void run_init_script(Engine& engine, std::string_view file_name);
// Loads the file of the player's room and runs its entry rules: on every
// change of room, after RESTORE and after the debug room change.
void enter_current_room(Engine& engine);

// "27.DAT" for room 27.
std::string room_file_name_for(std::int16_t room);

}  // namespace kadrune
