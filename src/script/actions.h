// The action interpreter of the script language.
#pragma once

#include <cstdint>
#include <string>

namespace kadrune {

struct Engine;

// Carries out one action line; its line end is cut in place. Returns 1 for
// DEL, which stops the table being evaluated, else 0. Actions that end the
// game throw GameOver.
std::int16_t run_action(Engine& engine, std::string& text);

}  // namespace kadrune
