#include "datafiles/scramble.h"

#include <cstring>

namespace kadrune {

namespace {

constexpr std::string_view DEFAULT_KEY = "KADRUNEQUILLFORGEMYTHWAX";
static_assert(DEFAULT_KEY.size() == SCRAMBLE_KEY_LENGTH);

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

unsigned char transform(unsigned char b, unsigned char k) {
  return static_cast<unsigned char>(~b ^ k);
}

}  // namespace

ScrambleKey::ScrambleKey() {
  for (std::size_t i = 0; i < SCRAMBLE_KEY_LENGTH; ++i) {
    bytes_[i] = static_cast<unsigned char>(DEFAULT_KEY[i]);
  }
}

std::optional<ScrambleKey> ScrambleKey::parse(std::string_view text) {
  if (text.size() != SCRAMBLE_KEY_LENGTH) return std::nullopt;
  ScrambleKey key;
  for (std::size_t i = 0; i < SCRAMBLE_KEY_LENGTH; ++i) {
    if (!is_ascii_letter(text[i])) return std::nullopt;
    key.bytes_[i] = static_cast<unsigned char>(text[i]);
  }
  return key;
}

void descramble_line(char* line, const ScrambleKey& key) {
  std::size_t position = 0;
  for (std::size_t j = 0; j < std::strlen(line); ++j) {
    auto b = static_cast<unsigned char>(line[j]);
    if (is_unscrambled_byte(b)) continue;
    line[j] = static_cast<char>(transform(b, key.at(position)));
    position = (position + 1) % SCRAMBLE_KEY_LENGTH;
  }
}

std::string scramble_text(std::string_view bytes, const ScrambleKey& key) {
  std::string out(bytes);
  std::size_t position = 0;
  for (char& c : out) {
    auto b = static_cast<unsigned char>(c);
    if (b == 10) position = 0;
    if (is_unscrambled_byte(b)) continue;
    c = static_cast<char>(transform(b, key.at(position)));
    position = (position + 1) % SCRAMBLE_KEY_LENGTH;
  }
  return out;
}

}  // namespace kadrune
