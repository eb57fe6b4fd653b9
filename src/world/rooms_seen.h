// The rooms the player has been shown: one mark for every room number a
// 16-bit room can hold, so that a room outside the usual 0..199 is
// remembered like any other. The marks of rooms 0 to 255 are read as whole
// words; the others are counted, so that a copy of the marks looks at them
// only when there are some.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kadrune {

class RoomsSeen {
 public:
  // Rooms 0 to NEAR_ROOMS - 1 lie in the first NEAR_WORDS words.
  static constexpr std::size_t NEAR_ROOMS = 256;
  static constexpr std::size_t NEAR_WORDS = NEAR_ROOMS / 64;
  static constexpr std::size_t WORDS = 65536 / 64;

  bool seen(std::int16_t room) const {
    const std::uint16_t r = static_cast<std::uint16_t>(room);
    return ((words_[r / 64] >> (r % 64)) & 1U) != 0;
  }
  void mark(std::int16_t room) {
    if (seen(room)) return;
    const std::uint16_t r = static_cast<std::uint16_t>(room);
    words_[r / 64] |= std::uint64_t{1} << (r % 64);
    if (r >= NEAR_ROOMS) ++far_;
  }
  void clear() {
    // Past the first words a mark is only where a far room is counted.
    std::fill(words_.begin(), far_ == 0 ? words_.begin() + NEAR_WORDS : words_.end(), 0);
    far_ = 0;
  }
  // Word w of the marks: bit b is room 64w + b, read as a 16-bit unsigned
  // number (room -1 is 65535).
  std::uint64_t word(std::size_t w) const { return words_[w]; }
  void set_word(std::size_t w, std::uint64_t bits) {
    if (w >= NEAR_WORDS) return;
    words_[w] = bits;
  }
  // How many rooms from NEAR_ROOMS on (as unsigned numbers) are marked.
  std::size_t far_rooms() const { return far_; }

 private:
  std::array<std::uint64_t, WORDS> words_{};
  std::size_t far_ = 0;
};

}  // namespace kadrune
