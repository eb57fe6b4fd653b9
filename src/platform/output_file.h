// The files the program writes for the player or the author beside the
// game, the trace and the transcript: where they may lie, and how they are
// opened so that naming the wrong file never destroys it nor hangs the game.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/outcome.h"

namespace kadrune {

struct OutputPlaces {
  // No such file may lie in the data folder: it could be a file of the world.
  std::filesystem::path data_folder;
  // Nor in the folder saved games go to under a name that ends in one of
  // these extensions (in any case): it could be part of a saved game.
  std::filesystem::path save_folder;
  std::vector<std::string> save_extensions;
};

// Opens the file for writing, created when it is not there, never emptied
// (the caller empties it when it first writes) and with append for a file
// that is added to. A FIFO is opened only when a program reads it, and
// writes wait for it as they do on any pipe. A failure says, in words fit
// for a message, why the file cannot be used; a file it refuses that was
// not there before is not left behind.
Outcome<int> open_output_file(const std::string& path, const OutputPlaces& places, bool append);

}  // namespace kadrune
