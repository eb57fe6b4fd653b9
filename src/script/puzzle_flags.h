// The scripts' named flags: small signed 8-bit values, set, changed and
// tested by name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "world/fixed_fields.h"

namespace kadrune {

struct Engine;

inline constexpr std::size_t MAX_PUZZLE_FLAGS = catalogue_entry(DataFileKind::PuzzleFlags).capacity;
inline constexpr std::size_t PUZZLE_FLAG_SIZE = 16;

// 16 bytes as saved: the name in 15, the value as one two's-complement byte.
struct PuzzleFlag {
  std::array<char, 15> name{};  // upper case
  std::uint8_t value = 0;       // read as signed

  // Where encode() puts the value.
  static constexpr std::size_t VALUE_AT = 15;

  std::array<unsigned char, PUZZLE_FLAG_SIZE> encode() const;
  static PuzzleFlag decode(const unsigned char* image);
  // The same name: what a move leaves alone.
  bool same_fixed_fields(const PuzzleFlag& other) const { return name == other.name; }
};

struct PuzzleTable {
  std::array<PuzzleFlag, MAX_PUZZLE_FLAGS> records{};
  std::int16_t puzzle_flag_count = 0;
  // The names: renewed by the loader and a restore that changes them; a
  // move changes values.
  FixedFieldsMark fixed;
};

void load_puzzle_flags(Engine& engine);
// Every flag with the name (upper-cased first) gets the low eight bits.
void set_puzzle_flag(PuzzleTable& flags, std::string name, std::int16_t number);
// Every flag with the name (upper-cased first) changes by delta, modulo 256.
void add_to_puzzle_flag(PuzzleTable& flags, std::string name, std::int16_t delta);
// 1 when some flag with the name holds the number, read as signed 8 bits.
int puzzle_flag_equals(const PuzzleTable& flags, std::string_view name, std::int16_t number);

}  // namespace kadrune
