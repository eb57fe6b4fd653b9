#include "novelty.h"

#include <algorithm>
#include <cstring>

namespace kadrune::solve {

Novelty::Novelty(int width, std::size_t bits_at, std::size_t bits_size)
    : width_(width), bits_at_(bits_at), bits_size_(bits_size) {}

std::uint32_t Novelty::atom_id(std::size_t at, unsigned value) {
  std::size_t slot = at * 256 + value;
  if (slot >= ids_.size()) {
    const std::size_t grown = std::max(slot + 1, ids_.size() * 2);
    bytes_ += (grown - ids_.size()) * sizeof(std::uint32_t);
    ids_.resize(grown, 0);
  }
  if (ids_[slot] == 0) {
    ids_[slot] = next_id_++;
    pairs_.emplace_back();
    bytes_ += sizeof(std::vector<std::uint64_t>);
  }
  return ids_[slot] - 1;
}

bool Novelty::admit(std::string_view key) {
  const bool first = first_.empty();
  if (first) {
    first_ = std::string(key);
    seen_.assign(key.size(), {});
    varies_.assign(key.size(), false);
    bytes_ += 2 * key.size() + key.size() * sizeof(seen_[0]);
  }
  bool novel = false;
  const std::size_t size = std::min(key.size(), seen_.size());
  auto see = [&](std::size_t at, unsigned value) {
    std::uint64_t& word = seen_[at][value / 64];
    const std::uint64_t mask = std::uint64_t{1} << (value % 64);
    if ((word & mask) == 0) {
      word |= mask;
      novel = true;
    }
  };
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(key[at]); };
  const auto marks = [&](std::size_t at) { return at >= bits_at_ && at < bits_at_ + bits_size_; };
  // A room seen is an atom of its own, whatever the other rooms.
  const auto see_byte = [&](std::size_t at) {
    if (!marks(at)) {
      see(at, byte(at));
      return;
    }
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (((byte(at) >> bit) & 1U) != 0) see(at, bit);
    }
  };
  if (first) {
    for (std::size_t at = 0; at < size; ++at) see_byte(at);
  }
  // Only a byte that differs from the first key's can hold a value not
  // seen: the first key's were all seen with it. Eight bytes at a time.
  for (std::size_t at = 0; at < size;) {
    if (at + 8 <= size) {
      std::uint64_t a = 0;
      std::uint64_t b = 0;
      std::memcpy(&a, key.data() + at, 8);
      std::memcpy(&b, first_.data() + at, 8);
      if (a == b) {
        at += 8;
        continue;
      }
    }
    const std::size_t end = std::min(size, at + 8);
    for (; at < end; ++at) {
      if (key[at] == first_[at]) continue;
      if (!varies_[at]) {
        varies_[at] = true;
        if (!marks(at)) varying_.push_back(at);
      }
      see_byte(at);
    }
  }
  if (width_ > 1) {
    std::vector<std::uint32_t>& atoms = atoms_;
    atoms.clear();
    for (std::size_t at = bits_at_; at < bits_at_ + bits_size_ && at < size; ++at) {
      for (unsigned bit = 0; bit < 8; ++bit) {
        if (((byte(at) >> bit) & 1U) != 0) atoms.push_back(atom_id(at, bit));
      }
    }
    for (std::size_t at : varying_) {
      if (at < size) atoms.push_back(atom_id(at, byte(at)));
    }
    if (admit_pairs(atoms)) novel = true;
  }
  return novel;
}

bool Novelty::admit_pairs(std::vector<std::uint32_t>& atoms) {
  // In ascending order, each atom's row of pairs holds all the smaller
  // ones: it is grown once, and no pair asks which of its two is higher.
  std::sort(atoms.begin(), atoms.end());
  bool novel = false;
  for (std::size_t i = 1; i < atoms.size(); ++i) {
    const std::uint32_t high = atoms[i];
    std::vector<std::uint64_t>& row = pairs_[high];
    const std::size_t words = atoms[i - 1] / 64 + 1;
    if (row.size() < words) {
      bytes_ += (words - row.size()) * sizeof(std::uint64_t);
      row.resize(words, 0);
    }
    std::uint64_t* bits = row.data();
    for (std::size_t j = 0; j < i; ++j) {
      const std::uint32_t low = atoms[j];
      const std::uint64_t mask = std::uint64_t{1} << (low % 64);
      if ((bits[low / 64] & mask) == 0) {
        bits[low / 64] |= mask;
        novel = true;
      }
    }
  }
  return novel;
}

}  // namespace kadrune::solve
