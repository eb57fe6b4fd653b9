#include "shell/debug_commands.h"

#include <string>

namespace kadrune {

std::uint16_t pass_digest(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<unsigned char>(c) << 8));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                           : static_cast<std::uint16_t>(crc << 1);
    }
  }
  return crc;
}

bool debug_unlocked(std::string_view pass_phrase, std::uint16_t digest) {
  std::string upper(pass_phrase);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return pass_digest(upper) == digest;
}

}  // namespace kadrune
