#include "novelty.h"

#include <algorithm>

namespace kadrune::solve {

Novelty::Novelty(int width, std::size_t bits_at, std::size_t bits_size)
    : width_(width), bits_at_(bits_at), bits_size_(bits_size) {}

std::uint32_t Novelty::atom_id(std::size_t at, unsigned value) {
  std::size_t slot = at * 256 + value;
  if (slot >= ids_.size()) ids_.resize(std::max(slot + 1, ids_.size() * 2), 0);
  if (ids_[slot] == 0) {
    ids_[slot] = next_id_++;
    pairs_.emplace_back();
  }
  return ids_[slot] - 1;
}

bool Novelty::admit(std::string_view key) {
  if (first_.empty()) {
    first_ = std::string(key);
    seen_.assign(key.size(), {});
    varies_.assign(key.size(), false);
  }
  bool novel = false;
  std::vector<std::uint32_t> atoms;
  const std::size_t size = std::min(key.size(), seen_.size());
  for (std::size_t at = 0; at < size; ++at) {
    auto value = static_cast<unsigned char>(key[at]);
    if (value != static_cast<unsigned char>(first_[at])) varies_[at] = true;
    const bool bits = at >= bits_at_ && at < bits_at_ + bits_size_;
    if (bits) {
      // A room seen is an atom of its own, whatever the other rooms.
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (((value >> bit) & 1U) == 0) continue;
        std::uint64_t& word = seen_[at][0];
        if ((word >> bit & 1U) == 0) {
          word |= std::uint64_t{1} << bit;
          novel = true;
        }
        if (width_ > 1) atoms.push_back(atom_id(at, bit));
      }
      continue;
    }
    std::uint64_t& word = seen_[at][value / 64];
    const std::uint64_t mask = std::uint64_t{1} << (value % 64);
    if ((word & mask) == 0) {
      word |= mask;
      novel = true;
    }
    if (width_ > 1 && varies_[at]) atoms.push_back(atom_id(at, value));
  }
  if (width_ > 1 && admit_pairs(atoms)) novel = true;
  return novel;
}

bool Novelty::admit_pairs(const std::vector<std::uint32_t>& atoms) {
  bool novel = false;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      std::uint32_t high = std::max(atoms[i], atoms[j]);
      std::uint32_t low = std::min(atoms[i], atoms[j]);
      std::vector<std::uint64_t>& row = pairs_[high];
      if (row.size() <= low / 64) row.resize(low / 64 + 1, 0);
      const std::uint64_t mask = std::uint64_t{1} << (low % 64);
      if ((row[low / 64] & mask) == 0) {
        row[low / 64] |= mask;
        novel = true;
      }
    }
  }
  return novel;
}

}  // namespace kadrune::solve
