/*
 * Keeps distinct keys in one string and finds them by linear probing. A key carries its hash in
 * its first eight bytes: the low bits pick the slot to start from, and the high half, kept in the
 * slot, spares comparing whole keys that differ in it. Adding grows the table before it probes, so
 * that a probe meets an empty slot and ends.
 */
#include "key_set.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace kadrune::solve {

// The hash the key holds in its first eight bytes.
std::uint64_t KeySet::hash_of(std::string_view key) {
  std::uint64_t hash = 0;
  if (!key.empty()) std::memcpy(&hash, key.data(), std::min(sizeof hash, key.size()));
  return hash;
}

std::string_view KeySet::key(std::size_t number) const {
  const std::size_t start = number == 0 ? 0 : ends_[number - 1];
  return std::string_view(bytes_).substr(start, ends_[number] - start);
}

std::size_t KeySet::place(std::string_view key, std::uint64_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  // Ends only because a slot is empty; slots_ must not be empty here.
  for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.number == 0) return at;
    if (slot.check == check && this->key(slot.number - 1) == key) return at;
  }
}

void KeySet::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
  for (const Slot& slot : old) {
    if (slot.number == 0) continue;
    const std::uint64_t hash = hash_of(key(slot.number - 1));
    const std::size_t mask = slots_.size() - 1;
    // The keys held all differ, so the first empty slot will do.
    std::size_t at = static_cast<std::size_t>(hash) & mask;
    while (slots_[at].number != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::optional<std::size_t> KeySet::find(std::string_view key) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[place(key, hash_of(key))];
  if (slot.number == 0) return std::nullopt;
  return slot.number - 1;
}

bool KeySet::insert(std::string_view key) {
  // With 64 slots the 33rd key gives 66 > 64 and doubles them, before place picks a slot that
  // growing would make stale.
  if (2 * (size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_of(key);
  const std::size_t at = place(key, hash);
  if (slots_[at].number != 0) return false;
  // A key's number and one fits a slot's 32 bits; 0 is an empty slot.
  if (size() >= std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many keys");
  bytes_.append(key);
  ends_.push_back(bytes_.size());
  // ends_ already counts this key, so size() is its number and one.
  slots_[at] = Slot{static_cast<std::uint32_t>(size()), static_cast<std::uint32_t>(hash >> 32)};
  return true;
}

}  // namespace kadrune::solve
