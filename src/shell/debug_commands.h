// The tester's commands and the pass phrase that unlocks them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kadrune {

struct Engine;

// CRC-16/XMODEM: polynomial 0x1021, initial value 0, no reflection, no final
// exclusive-or.
std::uint16_t pass_digest(std::string_view bytes);

// Upper-cases the pass phrase (a-z only) and compares its digest with the
// configured one.
bool debug_unlocked(std::string_view pass_phrase, std::uint16_t digest);

// BDCCR: asks for a room number and moves the player there.
void debug_change_room(Engine& engine);
// BDBTTR: asks for a person and brings every person with that key.
void debug_bring_person(Engine& engine);
// BDDCR and BDDGP: the room's script and the general rules, as stored.
void debug_list_room_script(Engine& engine);
void debug_list_general_script(Engine& engine);
// BDGITU: asks for an item and makes every item with that key carried.
void debug_give_item(Engine& engine);

}  // namespace kadrune
