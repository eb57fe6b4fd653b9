// The jive filter: rewrites printed texts into a slang dialect while jive
// mode is on.
#pragma once

#include <string>
#include <string_view>

namespace kadrune {

// The rewritten text. The dialect's word table is not in the engine yet:
// texts pass through unchanged.
std::string jive_text(std::string_view text);

}  // namespace kadrune
