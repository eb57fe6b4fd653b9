// The catalogue of data files: one row for every file the engine reads, with
// its read size, the capacity of the table it fills and whether the game can
// start without it. The loaders, the start-up check and the messages to the
// author all read their facts from here, so a capacity is written once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "text/normalize.h"

namespace kadrune {

enum class DataFileKind : std::uint8_t {
  RoomTotal,
  InitScript,
  PuzzleFlags,
  Items,
  Persons,
  Synonyms,
  NoiseWords,
  GeneralScript,
  Colors,
  RoomScript,
  TextPage,
};

struct DataFileEntry {
  DataFileKind kind;
  // The file's name; for the files a game names itself, how they are named.
  std::string_view name;
  // A line is read into a buffer of this many bytes: the longest line is two
  // shorter, before its line feed.
  std::size_t read_size;
  // The most entries its table holds; 0 when nothing of it is stored.
  std::size_t capacity;
  // What an entry is called in messages ("items").
  std::string_view entries;
  // The game cannot start without the file.
  bool required;
  // What becomes of the rest of the table when the file holds more entries
  // than the table, and of a line longer than the longest (empty: the
  // loader reports long lines in its own words, or not at all).
  std::string_view when_full;
  std::string_view when_long;

  constexpr std::size_t longest_line() const { return read_size - 2; }
  // The most bytes of the file the engine can use (most_bytes_used()).
  constexpr std::size_t most_bytes_used() const;
};

// The most a data file without a capacity of its own (Init.DAT, a text page)
// may hold: the engine refuses a larger one rather than read it to its end.
inline constexpr std::size_t MAX_DATA_FILE_BYTES = std::size_t{16} << 20;

inline constexpr std::size_t MAX_SCRIPT_LINES = 400;

// In the order start-up reads the required files.
inline constexpr DataFileEntry DATA_FILES[] = {
    {DataFileKind::RoomTotal, "Total.DAT", 15, 1, "number of rooms", true, "", ""},
    {DataFileKind::InitScript, "Init.DAT", 200, 0, "", true, "", "it is read in pieces"},
    {DataFileKind::PuzzleFlags, "Puzzle.DAT", 22, 100, "flags", true, "the rest are ignored", ""},
    {DataFileKind::Items, "Item.DAT", 150, 70, "items", true, "the rest are ignored",
     "the rest is read as another item"},
    {DataFileKind::Persons, "Person.DAT", 200, 50, "persons", true, "the rest are ignored",
     "the rest is read as another person"},
    {DataFileKind::Synonyms, "General.DAT", 24, MAX_SYNONYMS, "synonyms", true,
     "the rest are ignored", "it is read in pieces"},
    {DataFileKind::NoiseWords, "Trash.DAT", 24, MAX_NOISE_WORDS, "noise words", true,
     "the rest are ignored", ""},
    {DataFileKind::GeneralScript, "GP.DAT", 89, MAX_SCRIPT_LINES, "script lines", true,
     "the rest is ignored", "it is read in pieces"},
    {DataFileKind::Colors, "Color.DAT", 10, 4, "display strings", false, "", ""},
    {DataFileKind::RoomScript, "the room number and .DAT (27.DAT)", 89, MAX_SCRIPT_LINES,
     "script lines", false, "the rest is ignored", "it is read in pieces"},
    {DataFileKind::TextPage, "the name a DIS action gives", 89, 0, "", false, "", ""},
};

constexpr const DataFileEntry& catalogue_entry(DataFileKind kind) {
  return DATA_FILES[static_cast<std::size_t>(kind)];
}

// A loader with a table reads the lines the table holds and the one after,
// which tells it the table is full; nothing after that is read. Each read
// takes at most read_size bytes from the file (the longest line, its line
// feed and a carriage return dropped before it), and a carriage return at
// the end of one looks at the next byte. A file without a table is read to
// its end, and may hold MAX_DATA_FILE_BYTES.
constexpr std::size_t DataFileEntry::most_bytes_used() const {
  if (capacity == 0) return MAX_DATA_FILE_BYTES;
  return (capacity + 1) * read_size + 1;
}

// "more than 70 items; the rest are ignored"
std::string table_full_message(const DataFileEntry& file_info);
// "line longer than 148 characters; the rest is read as another item"
std::string long_line_message(const DataFileEntry& file_info);

}  // namespace kadrune
