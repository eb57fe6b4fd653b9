#include "datafiles/scramble.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "datafiles/byte_blocks.h"
#include "text/ascii.h"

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
  fill_stream();
}

void ScrambleKey::fill_stream() {
  for (std::size_t j = 0; j < STREAM_LENGTH; ++j) {
    stream_[j] = static_cast<unsigned char>(~bytes_[j % SCRAMBLE_KEY_LENGTH]);
  }
}

std::optional<ScrambleKey> ScrambleKey::parse(std::string_view text) {
  if (text.size() != SCRAMBLE_KEY_LENGTH) return std::nullopt;
  ScrambleKey key;
  for (std::size_t i = 0; i < SCRAMBLE_KEY_LENGTH; ++i) {
    if (!is_ascii_letter(text[i])) return std::nullopt;
    key.bytes_[i] = static_cast<unsigned char>(text[i]);
  }
  key.fill_stream();
  return key;
}

namespace {

// The general case, byte by byte: the bytes 10, 13 and 26 stay and take no
// key position, and the first byte that comes out as 0 ends the line.
void descramble_bytewise(unsigned char* line, const ScrambleKey& key) {
  std::size_t position = 0;
  for (std::size_t j = 0; line[j] != 0; ++j) {
    unsigned char b = line[j];
    if (is_unscrambled_byte(b)) continue;
    line[j] = transform(b, key.at(position));
    if (line[j] == 0) return;
    if (++position == SCRAMBLE_KEY_LENGTH) position = 0;
  }
}

// A byte that came out as 0 ends the text of the n bytes at `out`: what
// follows it is put back as it was stored. Gives the length of the text.
std::size_t end_at_first_zero(unsigned char* out, std::size_t n, const unsigned char* stream) {
  auto end = static_cast<std::size_t>(static_cast<unsigned char*>(std::memchr(out, 0, n)) - out);
  for (std::size_t k = end + 1; k < n; ++k) out[k] = static_cast<unsigned char>(out[k] ^ stream[k]);
  return end;
}

}  // namespace

void descramble_line(char* text, const ScrambleKey& key) {
  auto* line = reinterpret_cast<unsigned char*>(text);
  std::size_t length = std::strlen(text);
  // A line as the reader gives it: the bytes 10, 13 and 26 can only stand
  // at its end, as the line feed that ends it. Such a line is one XOR with
  // the key stream, key position j at byte j. Any byte up to 26 sends the
  // line the byte-by-byte way; stored 7-bit text never has one.
  std::size_t scrambled = length > 0 && line[length - 1] == '\n' ? length - 1 : length;
  if (scrambled <= ScrambleKey::STREAM_LENGTH && descramble_run(text, text, scrambled, key)) {
    return;
  }
  // XORed once more, every byte is as it was stored.
  if (scrambled <= ScrambleKey::STREAM_LENGTH) {
    const unsigned char* stream = key.complemented_stream();
    for (std::size_t j = 0; j < scrambled; ++j)
      line[j] = static_cast<unsigned char>(line[j] ^ stream[j]);
  }
  descramble_bytewise(line, key);
}

std::optional<std::size_t> descramble_run(const char* from, char* to, std::size_t n,
                                          const ScrambleKey& key) {
  if (n > ScrambleKey::STREAM_LENGTH) return std::nullopt;
  const auto* in = reinterpret_cast<const unsigned char*>(from);
  auto* out = reinterpret_cast<unsigned char*>(to);
  const unsigned char* stream = key.complemented_stream();
  // One plain loop, which the compiler turns into vector code: the bytes
  // are tested, descrambled and looked at for a 0 on the way.
  unsigned char low = 0;
  unsigned char zero = 0;
  for (std::size_t j = 0; j < n; ++j) {
    unsigned char stored = in[j];
    auto plain = static_cast<unsigned char>(stored ^ stream[j]);
    low |= stored <= 26 ? 1 : 0;
    zero |= plain == 0 ? 1 : 0;
    out[j] = plain;
  }
  if (low != 0) return std::nullopt;
  if (zero == 0) return n;
  return end_at_first_zero(out, n, stream);
}

namespace scramble_detail {

// The line feed of a stored line is at end, and the text before it is
// written: its length, and what it holds, for descramble_to_line_feed. A
// byte that came out as 0, one of the bytes below 14, ends the text, and
// what the text holds is then looked for again in the text alone. This for
// a line where such a byte came out.
ScrambledLine line_with_low_byte(unsigned char* out, std::size_t end, bool mark,
                                 const unsigned char* stream) {
  if (std::memchr(out, 0, end) == nullptr) return ScrambledLine{end, end, true, mark};
  const std::size_t text = end_at_first_zero(out, end, stream);
  const std::string_view written(reinterpret_cast<const char*>(out), text);
  return ScrambledLine{end, text, has_byte_below(written.data(), text, 14),
                       written.find('?') != std::string_view::npos};
}

// Too near the end of the bytes at hand for whole blocks: byte by byte from
// at, with what the blocks before it held.
std::optional<ScrambledLine> line_in_last_bytes(const unsigned char* in, unsigned char* out,
                                                std::size_t at, std::size_t n, bool low, bool mark,
                                                const unsigned char* stream) {
  std::size_t end = at;
  for (; end < n && in[end] > 26; ++end) {
    out[end] = static_cast<unsigned char>(in[end] ^ stream[end]);
    low = low || out[end] < 14;
    mark = mark || out[end] == '?';
  }
  if (end == n || in[end] != '\n') return std::nullopt;
  out[end] = '\n';
  out[end + 1] = 0;
  if (!low) return ScrambledLine{end, end, false, mark};
  return line_with_low_byte(out, end, mark, stream);
}

}  // namespace scramble_detail

StoredLook stored_look(std::string_view bytes) {
  std::size_t transformed = 0, plain = 0;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (is_unscrambled_byte(b)) continue;
    ++transformed;
    if (b < 128) ++plain;
  }
  if (transformed == 0) return StoredLook::Neither;
  if (plain * 10 >= transformed * 9) return StoredLook::Plain;
  return (transformed - plain) * 2 > transformed ? StoredLook::Scrambled : StoredLook::MostlyPlain;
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
