// A set of the search's keys, hashed and packed (search.h), kept one after
// another in one string, and found by open addressing: adding a key
// allocates nothing but the room it takes, now and then, and looking one
// up reads a slot and, when a part of its hash matches, the key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kadrune::solve {

class KeySet {
 public:
  // True when the key was not in the set: it is then added, numbered by
  // the keys added before it.
  bool insert(std::string_view key);
  // The key's number; none when it is not in the set.
  std::optional<std::size_t> find(std::string_view key) const;
  std::size_t size() const { return ends_.size(); }
  // The bytes the set's memory takes.
  std::size_t bytes() const {
    return bytes_.capacity() + ends_.capacity() * sizeof(std::size_t) +
           slots_.capacity() * sizeof(Slot);
  }

 private:
  struct Slot {
    std::uint32_t number = 0;  // the key's number and one; 0 for none
    std::uint32_t check = 0;   // the high half of its hash
  };
  static std::uint64_t hash_of(std::string_view key);
  std::string_view key(std::size_t number) const;
  // The slot of that key, or the empty one where it would go.
  std::size_t place(std::string_view key, std::uint64_t hash) const;
  void grow();

  std::string bytes_;              // the keys, one after another
  std::vector<std::size_t> ends_;  // where each ends in bytes_
  std::vector<Slot> slots_;        // a power of two of them, at most half used
};

}  // namespace kadrune::solve
