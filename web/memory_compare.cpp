// The C library's memcmp for the module, sixteen bytes at a step with
// WebAssembly's vectors. Emscripten's compares four bytes at a time, and
// only where both sides are aligned to four: the undo history's look for the
// records a command changed (tens of kilobytes, nearly all alike, on every
// turn) took a quarter of the module's time with it.
#include <wasm_simd128.h>

#include <cstddef>
#include <cstring>

extern "C" int memcmp(const void* left, const void* right, std::size_t count) {
  const auto* l = static_cast<const unsigned char*>(left);
  const auto* r = static_cast<const unsigned char*>(right);
  std::size_t at = 0;
  // Long runs of alike bytes, the common case, four vectors at a step.
  for (; at + 64 <= count; at += 64) {
    v128_t differ = wasm_v128_or(
        wasm_v128_or(wasm_v128_xor(wasm_v128_load(l + at), wasm_v128_load(r + at)),
                     wasm_v128_xor(wasm_v128_load(l + at + 16), wasm_v128_load(r + at + 16))),
        wasm_v128_or(wasm_v128_xor(wasm_v128_load(l + at + 32), wasm_v128_load(r + at + 32)),
                     wasm_v128_xor(wasm_v128_load(l + at + 48), wasm_v128_load(r + at + 48))));
    if (wasm_v128_any_true(differ)) break;
  }
  for (; at + 16 <= count; at += 16) {
    // WebAssembly loads a vector from any address.
    v128_t differ = wasm_i8x16_ne(wasm_v128_load(l + at), wasm_v128_load(r + at));
    if (wasm_v128_any_true(differ)) {
      at += static_cast<std::size_t>(__builtin_ctz(wasm_i8x16_bitmask(differ)));
      return l[at] - r[at];
    }
  }
  for (; at < count; ++at) {
    if (l[at] != r[at]) return l[at] - r[at];
  }
  return 0;
}
