// The world the page gave the module: its files are in the in-memory folder
// before the game starts (see world_files.js), as the player had them, plain
// or scrambled. Here they become what the engine reads, and the page learns
// the world's title.
#pragma once

#include <string>

#include "datafiles/scramble.h"
#include "platform/console.h"

namespace kadrune::web {

// Packs every plain file of folder (no subfolders) with key, in place, as
// kadrune-pack would, and tells the author of each line that packing warns
// about on console's warn. Files that are data files already stay as they
// are.
void prepare_world_folder(const std::string& folder, const ScrambleKey& key, Console& console);

// The world's title from its world.txt, as kadrune shows it; empty when it
// has none.
std::string world_folder_title(const std::string& folder);

}  // namespace kadrune::web
