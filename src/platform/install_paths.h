// Where an installed kadrune finds the games installed beside it: the
// worlds folder lies at a fixed place relative to the program's own folder
// (bin/../share/kadrune/worlds), so an installed tree can be moved as a
// whole.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace kadrune {

// The installed worlds, one folder each, in name order; empty when the
// program is not run from an installed tree.
std::vector<std::filesystem::path> installed_worlds();

}  // namespace kadrune
