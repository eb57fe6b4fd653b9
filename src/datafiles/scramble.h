// The scrambled line format shared by every data file.
//
// A plain byte p at key position i is stored as NOT(p) XOR key[i]; the
// transformation is its own inverse. Bytes 10, 13 and 26 are stored as they
// are and use no key position, and the key position restarts with every line.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kadrune {

inline constexpr std::size_t SCRAMBLE_KEY_LENGTH = 24;

class ScrambleKey {
 public:
  // The key the sample world and every fixture are prepared with.
  ScrambleKey();
  unsigned char at(std::size_t position) const { return bytes_[position]; }
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

  // Accepts exactly 24 ASCII letters; anything else gives no key.
  static std::optional<ScrambleKey> parse(std::string_view text);

 private:
  std::array<unsigned char, SCRAMBLE_KEY_LENGTH> bytes_;
};

// True for the bytes that pass through the format unchanged.
constexpr bool is_unscrambled_byte(unsigned char b) { return b == 10 || b == 13 || b == 26; }

// Descrambles a NUL-terminated line in place, key position starting at 0.
// The length is measured again at every step, so a byte that comes out as 0
// ends the line and the bytes behind it stay as they were.
void descramble_line(char* line, const ScrambleKey& key);

// Applies the transformation to a whole file image: every byte but 10, 13
// and 26 is transformed, and the key position restarts after every line feed.
// Used by the preparation tool and by tests to write data files.
std::string scramble_text(std::string_view bytes, const ScrambleKey& key);

}  // namespace kadrune
