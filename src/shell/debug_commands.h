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

}  // namespace kadrune
