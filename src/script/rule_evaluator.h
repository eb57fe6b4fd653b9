// Rule evaluation: walks a script table and runs the rules whose conditions
// hold.
#pragma once

#include <string_view>

namespace kadrune {

struct Engine;

inline constexpr int ROOM_SCRIPT = 0;
inline constexpr int GENERAL_SCRIPT = 1;

// which = 0 evaluates RoomScript, any other value GeneralScript.
void evaluate_rules(Engine& engine, std::string_view typed, int which);

}  // namespace kadrune
