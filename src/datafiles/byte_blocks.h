// Sixteen bytes at once, for the scans of whole data lines: the compiler's vector
// type, an operation on which works on every byte, and the places of the
// bytes that a comparison picked out, one bit a byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace kadrune {

using ByteBlock = unsigned char __attribute__((vector_size(16)));
inline constexpr std::size_t BYTE_BLOCK = sizeof(ByteBlock);

inline ByteBlock load_block(const void* bytes) {
  ByteBlock block;
  std::memcpy(&block, bytes, BYTE_BLOCK);
  return block;
}

inline void store_block(void* bytes, ByteBlock block) { std::memcpy(bytes, &block, BYTE_BLOCK); }

// The same sixteen bytes as another vector type: a comparison's result as
// bytes, or bytes as the processor's own type. (std::bit_cast, which not
// every standard library this is built with has yet.)
template <typename To, typename From>
To as_block(const From& from) {
  static_assert(sizeof(To) == sizeof(From));
  To to;
  std::memcpy(&to, &from, sizeof to);
  return to;
}

// Byte k is k: compared with a count, it picks out the first count bytes.
inline constexpr ByteBlock BLOCK_PLACES = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// The forms that need no vector instructions of the processor, for every
// build with neither SSE2 nor WebAssembly's 128-bit vectors; compiled
// everywhere, so that the tests can hold them to the processor's own.
namespace portable_blocks {

template <typename Mask>
bool any_set(Mask mask) {
  static_assert(sizeof(Mask) == 2 * sizeof(std::uint64_t));
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

template <typename Mask>
std::uint32_t set_places(Mask mask) {
  static_assert(sizeof(Mask) == 2 * sizeof(std::uint64_t));
  // Byte k of each half keeps its bit k alone; the product sums the eight
  // bytes (no two share a bit) into the top one.
  constexpr std::uint64_t LANE_BITS =
      std::endian::native == std::endian::little ? 0x8040201008040201u : 0x0102040810204080u;
  constexpr std::uint64_t SUM_OF_BYTES = 0x0101010101010101u;
  std::uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  auto bits = [&](std::uint64_t half) {
    return static_cast<std::uint32_t>(((half & LANE_BITS) * SUM_OF_BYTES) >> 56);
  };
  return bits(halves[0]) | bits(halves[1]) << 8;
}

inline ByteBlock least_bytes(ByteBlock a, ByteBlock b) {
  const ByteBlock a_smaller = as_block<ByteBlock>(a < b);
  return (a & a_smaller) | (b & ~a_smaller);
}

}  // namespace portable_blocks

// Whether any byte of a comparison's result is set.
template <typename Mask>
bool any_set(Mask mask) {
  static_assert(sizeof(Mask) == 2 * sizeof(std::uint64_t));
#if defined(__SSE2__)
  return _mm_movemask_epi8(as_block<__m128i>(mask)) != 0;
#elif defined(__wasm_simd128__)
  return wasm_v128_any_true(as_block<v128_t>(mask));
#else
  return portable_blocks::any_set(mask);
#endif
}

// The bytes a comparison's result set, as bit k for byte k.
template <typename Mask>
std::uint32_t set_places(Mask mask) {
  static_assert(sizeof(Mask) == 2 * sizeof(std::uint64_t));
#if defined(__SSE2__)
  // The processor gathers the top bit of every byte in one instruction.
  return static_cast<std::uint32_t>(_mm_movemask_epi8(as_block<__m128i>(mask)));
#elif defined(__wasm_simd128__)
  // So does WebAssembly's bitmask.
  return wasm_i8x16_bitmask(as_block<v128_t>(mask));
#else
  return portable_blocks::set_places(mask);
#endif
}

// The smaller of each pair of bytes.
inline ByteBlock least_bytes(ByteBlock a, ByteBlock b) {
#if defined(__SSE2__)
  return as_block<ByteBlock>(_mm_min_epu8(as_block<__m128i>(a), as_block<__m128i>(b)));
#elif defined(__wasm_simd128__)
  return as_block<ByteBlock>(wasm_u8x16_min(as_block<v128_t>(a), as_block<v128_t>(b)));
#else
  return portable_blocks::least_bytes(a, b);
#endif
}

// Whether count bytes at left and right are alike. The undo levels look
// through whole tables for the records a move changed, tens of kilobytes
// nearly all alike on every move: where the C library compares a few bytes
// at a step (the web build's compares four, and only where both sides are
// aligned), four blocks at a step.
inline bool bytes_alike(const void* left, const void* right, std::size_t count) {
#if defined(__wasm_simd128__)
  const auto* l = static_cast<const unsigned char*>(left);
  const auto* r = static_cast<const unsigned char*>(right);
  std::size_t at = 0;
  // WebAssembly loads a vector from any address.
  for (; at + 4 * BYTE_BLOCK <= count; at += 4 * BYTE_BLOCK) {
    v128_t differ = wasm_v128_or(
        wasm_v128_or(wasm_v128_xor(wasm_v128_load(l + at), wasm_v128_load(r + at)),
                     wasm_v128_xor(wasm_v128_load(l + at + 16), wasm_v128_load(r + at + 16))),
        wasm_v128_or(wasm_v128_xor(wasm_v128_load(l + at + 32), wasm_v128_load(r + at + 32)),
                     wasm_v128_xor(wasm_v128_load(l + at + 48), wasm_v128_load(r + at + 48))));
    if (wasm_v128_any_true(differ)) return false;
  }
  for (; at + BYTE_BLOCK <= count; at += BYTE_BLOCK) {
    if (wasm_v128_any_true(wasm_v128_xor(wasm_v128_load(l + at), wasm_v128_load(r + at)))) {
      return false;
    }
  }
  for (; at < count; ++at) {
    if (l[at] != r[at]) return false;
  }
  return true;
#else
  return std::memcmp(left, right, count) == 0;
#endif
}

}  // namespace kadrune
