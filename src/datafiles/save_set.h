// The byte format of a saved game: four raw images with every byte
// complemented, and a text file of the four counts that go with the tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kadrune {

// Replaces every byte by its complement (b becomes 255 - b), in place.
void complement_bytes(std::string& block);
std::string complemented(std::string block);

// The counts file: the numbers of flags, items and persons in use, and the
// number of rooms.
struct SaveCounts {
  long puzzle_flags = 0;
  long items = 0;
  long persons = 0;
  long rooms = 0;
};

// Four decimal numbers, each on a line of its own.
std::string format_save_counts(const SaveCounts& counts);
// Whether the text is a counts file in the very form a save writes: four
// 16-bit numbers in decimal, each on a line of its own, and nothing else
// (a line may end with a carriage return and a line feed, as on DOS).
bool is_save_counts_file(std::string_view text);
// Reads four decimal numbers with any white space around them; none when
// the text does not start with four numbers. A number beyond a million is
// read as a value past a million: far beyond any table.
std::optional<SaveCounts> parse_save_counts(std::string_view text);

}  // namespace kadrune
