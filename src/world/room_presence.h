// Who and what is in the player's room, for the scripts' DRI action.
#pragma once

namespace kadrune {

struct WorldView;

// Prints a line naming the persons in the room (alive or not), then a line
// naming the items lying there; a line with nobody or nothing is left out.
void list_room_presence(const WorldView& world);

}  // namespace kadrune
