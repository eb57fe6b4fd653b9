// Where kadrune finds the games it can offer when started in a folder that
// holds none: the build's own worlds beside the program (build/worlds), or,
// for an installed tree, the worlds folder at a fixed place relative to the
// program's folder (bin/../share/kadrune/worlds), so that an installed tree
// can be moved as a whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kadrune {

struct OfferedWorld {
  std::filesystem::path folder;
  // Line 1 of the folder's world.txt, the world's title, made safe to show
  // at a terminal; empty when the world has none.
  std::string title;
};

struct OfferedWorlds {
  bool from_build = false;            // the build's worlds, not installed ones
  std::filesystem::path program;      // the running program
  std::vector<OfferedWorld> worlds;   // in folder name order
};

// The games beside the running program: the build's when its folder holds a
// worlds folder, else the installed ones; no worlds when it has neither.
OfferedWorlds offered_worlds();

// The browser player's folder in an installed tree, at a fixed place
// relative to the running program's folder (bin/../share/kadrune/web), as
// the installed worlds are found; empty when the program cannot be found.
std::filesystem::path installed_web_player();

// The title in a world.txt's bytes: its first line, at most 100 bytes, with
// a carriage return at its end dropped and every other control byte shown
// as '?'. Bytes from 128 up pass (the file is UTF-8).
std::string world_title(std::string_view world_txt);

// What kadrune says on standard error when it is started with no game in
// current_folder: the offered worlds, each with its title and the command
// that plays it, and where to read of the options. Paths beneath the
// current folder are shown relative to it; a path that the shell would
// split or expand is quoted.
std::string no_game_text(const OfferedWorlds& offered, const std::filesystem::path& current_folder);

}  // namespace kadrune
