// Entering a room: its file loaded into RoomScript and its entry rules run.
#pragma once

namespace kadrune {

struct Engine;

// Loads the file of the player's room and runs its entry rules: on every
// change of room, after RESTORE and after the debug room change.
void enter_current_room(Engine& engine);

}  // namespace kadrune
