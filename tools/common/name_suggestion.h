// "did you mean GATEOPEN?": the nearest of a world's names to one that is
// not among them, for the tools' messages about a misspelt name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kadrune::tools {

// The number of single-letter edits that turn a into b; two neighbouring
// letters swapped count as one edit.
std::size_t edit_distance(std::string_view a, std::string_view b);

// " (did you mean GATEOPEN?)" for the nearest of the names, when one is near
// (fewer than three edits, and fewer than the name is long, less one); a
// name that differs only in the case of its letters is the nearest of all.
// Empty when none is near.
std::string did_you_mean(std::string_view name, std::span<const std::string> names);

}  // namespace kadrune::tools
