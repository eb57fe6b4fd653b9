// A generated world of many full rooms for the solver's bounds: rooms on a
// grid, each room file filled to its 400 lines with rules of a shared
// vocabulary, some of them setting flags and scoring, items to carry about,
// and a win at the far corner that needs the key of the first room.
#pragma once

#include <filesystem>

namespace kadrune::testing {

// Writes the plain files of a world of `rooms` rooms (27 on) into folder.
void write_big_world(const std::filesystem::path& folder, int rooms);

}  // namespace kadrune::testing
