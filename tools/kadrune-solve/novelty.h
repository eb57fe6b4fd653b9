// The novelty test of a width-limited breadth-first search: a state is kept
// only when it makes some atom (width 1), or some pair of atoms (width 2),
// true for the first time among the states tested so far.
//
// The atoms of a state are read off its key (SnapshotFormat::key): a byte
// of the key with its value, for every byte of the world's tables and the
// counters the key keeps (a puzzle flag's value, an item's or a person's
// location, the player's room, the alive flag, ...), and for the marks of
// the rooms seen, one atom a room seen. Bytes that no tested state has
// changed from the first one are left out of the pairs: paired with them an
// atom is new exactly when it is new alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kadrune::solve {

class Novelty {
 public:
  // bits: where the key keeps the marks of the rooms seen, a bit a room,
  // as [bits_at, bits_at + bits_size) in bytes.
  Novelty(int width, std::size_t bits_at, std::size_t bits_size);

  // Records the state's atoms; true when one of them (or one pair of them)
  // is new.
  bool admit(std::string_view key);
  // The bytes its tables take, as counted.
  std::size_t bytes() const { return bytes_; }

 private:
  // One atom id for each (byte, value) of the key, and one for each room
  // seen; ids are given as atoms are first met.
  std::uint32_t atom_id(std::size_t at, unsigned value);
  // Sorts atoms.
  bool admit_pairs(std::vector<std::uint32_t>& atoms);

  int width_;
  std::size_t bits_at_;
  std::size_t bits_size_;
  std::string first_;
  // Seen values, 256 bits a byte of the key.
  std::vector<std::array<std::uint64_t, 4>> seen_;
  std::vector<bool> varies_;  // the bytes some tested state changed
  std::vector<std::size_t> varying_;  // those, outside the marks, as met
  std::vector<std::uint32_t> ids_;  // by byte * 256 + value; 0 for none yet
  std::uint32_t next_id_ = 1;
  // The pairs seen: a row of bits for each atom id, over the smaller ids.
  std::vector<std::vector<std::uint64_t>> pairs_;
  std::size_t bytes_ = 0;
  std::vector<std::uint32_t> atoms_;  // of the key admitted last, for the pairs
};

}  // namespace kadrune::solve
