// The condition catalogue: the three-letter codes a condition token's code
// word is searched for, and the tests behind them.
#pragma once

#include <cstdint>
#include <string_view>

namespace kadrune {

struct Engine;

// Applies every code found inside the token's code word, in catalogue order.
// Each code that holds adds 1 to satisfied; returns true when a test that
// failed ends the condition line.
bool apply_condition_codes(Engine& engine, std::string_view token, std::string_view typed,
                           std::int16_t& satisfied);

// Prints failure_quips[moves modulo 11] and a line end.
void print_failure_quip(Engine& engine);

// 0 when number equals current, 1 when number is smaller, 2 when larger.
int compare_with(std::int16_t number, std::int16_t current);

}  // namespace kadrune
