// Where the program keeps what it keeps for the player between runs: the
// folder kadrune of the user's state folder, $XDG_STATE_HOME/kadrune, or
// ~/.local/state/kadrune when XDG_STATE_HOME is not set to an absolute
// path. A world is known there by the absolute path of its folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace kadrune {

// The folder for the given settings (either may be null, as getenv gives
// them); a failure when neither names an absolute path.
Outcome<std::filesystem::path> state_folder(const char* xdg_state_home, const char* home);

// Makes the folder and those it stands in, each missing one readable by its
// owner alone; a failure says why it cannot be made.
Status make_state_folder(const std::filesystem::path& folder);

// The world folder's absolute path, links and "." and ".." resolved, so
// that every way of naming one folder gives the same; a failure when it
// cannot be resolved.
Outcome<std::string> world_path(const std::filesystem::path& folder);

// A plain file name for what is kept of the world at that absolute path:
// the folder's last name, kept to letters, digits, '-' and '_' and to 32 of
// them, a dash and sixteen hexadecimal digits of the path's 64-bit FNV-1a
// digest ("school-0123456789abcdef").
std::string world_key(const std::string& path);

// The 64-bit FNV-1a digest of the bytes.
std::uint64_t fnv1a_64(std::string_view bytes);

}  // namespace kadrune
