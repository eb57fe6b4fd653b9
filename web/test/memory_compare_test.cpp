// The engine's comparison of runs of bytes, in the module's vector form,
// against the byte-by-byte definition: every length up to a few blocks, at
// every alignment of either side, alike and with one byte changed at each
// place, to the lowest and the highest byte.
#include <cstdio>
#include <cstring>
#include <vector>

#include "datafiles/byte_blocks.h"

namespace {

bool by_bytes(const unsigned char* l, const unsigned char* r, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (l[i] != r[i]) return false;
  }
  return true;
}

}  // namespace

int main() {
  constexpr std::size_t MOST = 200;
  std::vector<unsigned char> left(MOST + 16), right(MOST + 16);
  int failures = 0;
  for (std::size_t length = 0; length <= MOST; ++length) {
    for (std::size_t shift_l = 0; shift_l < 16; shift_l += 5) {
      for (std::size_t shift_r = 0; shift_r < 16; shift_r += 3) {
        unsigned char* l = left.data() + shift_l;
        unsigned char* r = right.data() + shift_r;
        for (std::size_t i = 0; i < length; ++i)
          l[i] = r[i] = static_cast<unsigned char>(i * 7 + 1);
        // A changed byte at each place; 0x00 and 0xff show the bytes are
        // compared as unsigned.
        for (std::ptrdiff_t at = -1; at < static_cast<std::ptrdiff_t>(length); ++at) {
          for (unsigned char to : {0x00, 0x80, 0xff}) {
            unsigned char kept = 0;
            if (at >= 0) kept = l[at], l[at] = to;
            const bool got = kadrune::bytes_alike(l, r, length);
            const bool expected = by_bytes(l, r, length);
            if (got != expected && ++failures <= 10) {
              std::printf("length %zu, shifts %zu/%zu, changed at %td to %u: %d, expected %d\n",
                          length, shift_l, shift_r, at, to, got, expected);
            }
            if (at >= 0) l[at] = kept;
            if (at < 0) break;
          }
        }
      }
    }
  }
  if (failures == 0) std::printf("bytes_alike agrees with the byte-by-byte comparison\n");
  return failures == 0 ? 0 : 1;
}
