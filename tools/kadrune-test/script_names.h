// The names a kadrune-test script's state checks use, looked up in the
// world before a command is played: a flag, item or person the world does
// not have is a fault of the script, found at once rather than after the
// commands before it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "walkthrough.h"
#include "world_folder.h"

namespace kadrune::walkthrough {

// One line for every check that names a flag, item or person the world's
// tables do not hold, as "LABEL:LINE: flag: the world has no flag SIGNALL
// (did you mean SIGNAL?)", in the script's order. A table whose file cannot
// be loaded is not looked in: the game's start tells of that.
std::vector<std::string> unknown_names(tools::WorldFolder& world, const Script& script,
                                       std::string_view label);

}  // namespace kadrune::walkthrough
