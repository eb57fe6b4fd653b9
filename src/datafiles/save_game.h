// Saving and restoring a game: a set of five files, four byte images with
// every byte complemented and a text file of the four counts.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kadrune {

struct Engine;

inline constexpr std::size_t ITEM_TABLE_IMAGE_SIZE = 8540;
inline constexpr std::size_t PERSON_TABLE_IMAGE_SIZE = 6600;
inline constexpr std::size_t PUZZLE_TABLE_IMAGE_SIZE = 1600;
// A name and its four-character extension fit a 30-byte path.
inline constexpr std::size_t MAX_SAVE_NAME_LENGTH = 25;

// Runs the SAVE dialogue and writes the set. All five files are written or
// none: a failed save leaves the earlier set on disk as it was, and the
// player is told why.
void save_game(Engine& engine);
// Runs the RESTORE dialogue and reads the set. All five files are read and
// checked before anything changes; a missing or damaged set changes nothing
// but the default name, and the player is told why.
void restore_game(Engine& engine);

void complement_bytes(std::string& block);

// The five files of the set called name, in the order they are written:
// the four raw images, then the counts.
inline constexpr std::size_t SAVE_COUNTS_FILE = 4;
std::vector<std::pair<std::string, std::string>> save_set_files(const Engine& engine,
                                                                const std::string& name);

}  // namespace kadrune
