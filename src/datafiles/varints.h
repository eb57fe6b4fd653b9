// Unsigned numbers of variable length in byte strings: seven bits a byte,
// low bits first, the high bit set on every byte but the last. The packed
// forms of the engine's images (undo levels, the solver's states) use them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kadrune {

inline void put_varint(std::string& out, std::size_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// The number at `at`, which moves past it; a number cut short by the end of
// the bytes keeps the bits read.
inline std::size_t get_varint(std::string_view in, std::size_t& at) {
  std::size_t value = 0;
  for (int shift = 0; at < in.size() && shift < 64; shift += 7) {
    auto byte = static_cast<unsigned char>(in[at++]);
    value |= static_cast<std::size_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

}  // namespace kadrune
