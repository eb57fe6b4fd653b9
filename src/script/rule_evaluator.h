// Rule evaluation: walks a script table and runs the rules whose conditions
// hold.
#pragma once

#include <cstdint>
#include <string_view>

namespace kadrune {

struct Engine;

// The table of rules evaluate_rules walks: the current room's, or the
// general rules of GP.DAT.
enum class RuleTable : std::uint8_t { RoomScript, GeneralScript };
inline constexpr RuleTable ROOM_SCRIPT = RuleTable::RoomScript;
inline constexpr RuleTable GENERAL_SCRIPT = RuleTable::GeneralScript;

void evaluate_rules(Engine& engine, std::string_view typed, RuleTable which);

}  // namespace kadrune
