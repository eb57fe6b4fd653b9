// Fixed-size text fields of the saved records.
//
// A field holds a NUL-terminated text; the bytes behind the NUL are kept as
// they lie, because they are part of the saved image. Storing copies the
// text and one NUL, as strcpy would, cut so that the NUL always fits.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

namespace kadrune {

template <std::size_t N>
std::string_view field_text(const std::array<char, N>& field) {
  const char* end = std::find(field.data(), field.data() + N, '\0');
  return {field.data(), static_cast<std::size_t>(end - field.data())};
}

// Whether the field's text is text: the same as field_text(field) == text,
// without measuring the field first. The bytes that tell two names apart
// most often, the NUL after the text and its last character, are looked at
// first, so a search of a table compares few fields whole.
template <std::size_t N>
bool field_holds(const std::array<char, N>& field, std::string_view text) {
  const std::size_t n = text.size();
  if (n > N || (n < N && field[n] != '\0')) return false;
  if (n == 0) return true;
  if (field[n - 1] != text[n - 1]) return false;
  // A text holding a NUL is never a field's text, which ends before it.
  return std::memcmp(field.data(), text.data(), n) == 0 &&
         std::memchr(text.data(), '\0', n) == nullptr;
}

// Returns false when the text had to be cut to fit.
template <std::size_t N>
bool store_text(std::array<char, N>& field, std::string_view text) {
  static_assert(N > 0);
  std::size_t n = std::min(text.size(), N - 1);
  if (n > 0) std::memcpy(field.data(), text.data(), n);
  field[n] = '\0';
  return n == text.size();
}

// How many characters a field of that type holds: one byte is the NUL's.
template <typename Field>
inline constexpr std::size_t TEXT_CAPACITY = std::tuple_size_v<Field> - 1;

// The fault told of a text that had to be cut to fit its field:
// "key longer than 14 characters; it is cut".
inline std::string cut_to_fit(std::string_view what, std::size_t capacity) {
  return std::string(what) + " longer than " + std::to_string(capacity) + " characters; it is cut";
}
template <typename Field>
std::string cut_to_fit(std::string_view what) {
  return cut_to_fit(what, TEXT_CAPACITY<Field>);
}

// Little-endian 16-bit integers of the byte images.
inline void put_int16(unsigned char* at, std::int16_t value) {
  auto bits = static_cast<std::uint16_t>(value);
  at[0] = static_cast<unsigned char>(bits & 0xFF);
  at[1] = static_cast<unsigned char>(bits >> 8);
}

inline std::int16_t get_int16(const unsigned char* at) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
}

}  // namespace kadrune
