// The action interpreter of the script language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kadrune {

struct Engine;

// Carries out one action line; its line end is cut in place. Returns 1 for
// DEL, which stops the table being evaluated, else 0. Actions that end the
// game throw GameOver.
std::int16_t run_action(Engine& engine, std::string& text);
// The same for an action line that is read where it lies: the line end is
// left out of the line it reads.
std::int16_t run_action(Engine& engine, std::string_view text);

}  // namespace kadrune
