// The scrambled line format shared by every data file.
//
// A plain byte p at key position i is stored as NOT(p) XOR key[i]; the
// transformation is its own inverse. Bytes 10, 13 and 26 are stored as they
// are and use no key position, and the key position restarts with every line.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/byte_blocks.h"

namespace kadrune {

inline constexpr std::size_t SCRAMBLE_KEY_LENGTH = 24;

class ScrambleKey {
 public:
  // The key the sample world and every fixture are prepared with.
  ScrambleKey();
  unsigned char at(std::size_t position) const { return bytes_[position]; }
  // The complemented key repeated: byte j is NOT(key[j mod 24]), for every
  // j a line of any data file can reach. A line without the bytes 10, 13
  // and 26 descrambles as one XOR with this stream.
  const unsigned char* complemented_stream() const { return stream_.data(); }
  static constexpr std::size_t STREAM_LENGTH = 10 * SCRAMBLE_KEY_LENGTH;
  std::string_view text() const {
    return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
  }

  // Accepts exactly 24 ASCII letters; anything else gives no key.
  static std::optional<ScrambleKey> parse(std::string_view text);

 private:
  void fill_stream();
  std::array<unsigned char, SCRAMBLE_KEY_LENGTH> bytes_;
  std::array<unsigned char, STREAM_LENGTH> stream_;
};

// True for the bytes that pass through the format unchanged.
constexpr bool is_unscrambled_byte(unsigned char b) { return b == 10 || b == 13 || b == 26; }

// What stored bytes look like, told by the bytes the format transforms. The
// key is all ASCII, so plain 7-bit text comes out of the format with the
// high bit set in every one of them, and goes back without it.
//   Plain        nine in ten or more have the high bit clear
//   MostlyPlain  fewer, but no more than half have it set
//   Scrambled    more than half have it set
//   Neither      there is no byte the format transforms
// The engine tells an author that the data files are plain text only when
// they look Plain: a data file whose plain side holds bytes from 128 to 255
// works, and must not be called plain. Whoever has to pick a side (the
// preparation tool, the tools that read plain sources) takes the larger:
// only Scrambled bytes are a data file.
enum class StoredLook : std::uint8_t { Neither, Plain, MostlyPlain, Scrambled };
StoredLook stored_look(std::string_view bytes);

// Descrambles a NUL-terminated line in place, key position starting at 0.
// A byte that comes out as 0 ends the line, and the bytes behind it stay as
// they were.
void descramble_line(char* line, const ScrambleKey& key);

// Descrambles n stored bytes from `from` into `to` (the same place or
// another), key position j at byte j, as descramble_line does with the
// bytes of a line before its line feed: the first byte that comes out as 0
// ends the text, and the bytes after it are left as they were stored. Gives
// the length of the text up to that 0 (n when there is none). When one of
// the n bytes is a byte up to 26, which descramble_line treats apart, gives
// none instead, and `to` holds every byte XORed with the key stream.
std::optional<std::size_t> descramble_run(const char* from, char* to, std::size_t n,
                                          const ScrambleKey& key);

// Descrambles the stored line at `from` up to its line feed, when the line
// feed comes within the first n bytes (and the key stream) and no byte
// before it is one up to 26: writes those bytes to `to` as descramble_run
// does, then the line feed and a NUL, and gives how many bytes stand before
// the line feed and the length of their text. None for any other line, and
// `to` is then in no particular state. Whole blocks of sixteen bytes are
// read and written: `available` bytes (at least n) may be read at `from`,
// and `to` has room for n bytes rounded up to a multiple of sixteen, and
// one more. It tells too, found on the way, what the kind of a script line
// depends on: whether a byte of the text before the line feed is below 14
// (a carriage return or a line feed), and whether one is a '?'.
struct ScrambledLine {
  std::size_t stored;
  std::size_t text;
  bool low_byte = false;
  bool question_mark = false;
};
namespace scramble_detail {
// The rare ends of descramble_to_line_feed, out of line: a line whose text
// holds a byte below 14, and the last bytes at hand, taken byte by byte.
ScrambledLine line_with_low_byte(unsigned char* out, std::size_t end, bool mark,
                                 const unsigned char* stream);
std::optional<ScrambledLine> line_in_last_bytes(const unsigned char* in, unsigned char* out,
                                                std::size_t at, std::size_t n, bool low, bool mark,
                                                const unsigned char* stream);
}  // namespace scramble_detail

// Inline: it is the step of every line of a room file.
inline std::optional<ScrambledLine> descramble_to_line_feed(const char* from, std::size_t available,
                                                            char* to, std::size_t n,
                                                            const ScrambleKey& key) {
  n = std::min(n, ScrambleKey::STREAM_LENGTH);
  const auto* in = reinterpret_cast<const unsigned char*>(from);
  auto* out = reinterpret_cast<unsigned char*>(to);
  const unsigned char* stream = key.complemented_stream();
  // Whole blocks while no byte of them is one up to 26: the line feed is
  // the first such byte of a line that can be taken so. The block that
  // holds it is written whole too, so that whoever reads the text in the
  // same blocks finds each of them in one store. Blocks are taken from
  // every place before n, as long as the whole block lies in the bytes at
  // hand and the key stream. On the way the least byte of the text and its
  // '?' are gathered, one step each a block.
  const std::size_t blocks_end =
      std::min({available, ScrambleKey::STREAM_LENGTH, n + BYTE_BLOCK - 1});
  ByteBlock least = ~ByteBlock{}, marks{};
  auto take = [&](std::size_t at, ByteBlock plain) {
    store_block(out + at, plain);
    least = least_bytes(least, plain);
    marks |= as_block<ByteBlock>(plain == '?');
  };
  // The block at `at` holds the first byte up to 26, at the first of
  // `lows`.
  auto last = [&](std::size_t at, ByteBlock plain,
                  std::uint32_t lows) -> std::optional<ScrambledLine> {
    const auto place = static_cast<unsigned char>(std::countr_zero(lows));
    const std::size_t end = at + place;
    if (end >= n || in[end] != '\n') return std::nullopt;
    const auto before = as_block<ByteBlock>(BLOCK_PLACES < place);
    // The bytes from the line feed on count as the largest for the least.
    least = least_bytes(least, plain | ~before);
    marks |= as_block<ByteBlock>(plain == '?') & before;
    // The line feed and the NUL after it go into the block before it is
    // stored: one store for the whole block.
    store_block(out + at, (plain & before) | ('\n' & as_block<ByteBlock>(BLOCK_PLACES == place)));
    if (place + 1 == BYTE_BLOCK) out[end + 1] = 0;
    const bool mark = any_set(marks);
    if (!any_set(least < 14)) return ScrambledLine{end, end, false, mark};
    return scramble_detail::line_with_low_byte(out, end, mark, stream);
  };
  std::size_t at = 0;
  // Two blocks a step, with one test of both for a byte up to 26.
  for (; at + 2 * BYTE_BLOCK <= blocks_end; at += 2 * BYTE_BLOCK) {
    const ByteBlock first = load_block(in + at);
    const ByteBlock second = load_block(in + at + BYTE_BLOCK);
    const ByteBlock first_plain = first ^ load_block(stream + at);
    const ByteBlock second_plain = second ^ load_block(stream + at + BYTE_BLOCK);
    const auto first_low = first <= 26;
    const auto second_low = second <= 26;
    if (any_set(first_low | second_low)) {
      if (const std::uint32_t lows = set_places(first_low); lows != 0) {
        return last(at, first_plain, lows);
      }
      take(at, first_plain);
      return last(at + BYTE_BLOCK, second_plain, set_places(second_low));
    }
    take(at, first_plain);
    take(at + BYTE_BLOCK, second_plain);
  }
  for (; at + BYTE_BLOCK <= blocks_end; at += BYTE_BLOCK) {
    const ByteBlock stored = load_block(in + at);
    const ByteBlock plain = stored ^ load_block(stream + at);
    if (const std::uint32_t lows = set_places(stored <= 26); lows != 0) {
      return last(at, plain, lows);
    }
    take(at, plain);
  }
  if (at >= n) return std::nullopt;
  return scramble_detail::line_in_last_bytes(in, out, at, n, any_set(least < 14), any_set(marks),
                                             stream);
}

// Applies the transformation to a whole file image: every byte but 10, 13
// and 26 is transformed, and the key position restarts after every line feed.
// Used by the preparation tool and by tests to write data files.
std::string scramble_text(std::string_view bytes, const ScrambleKey& key);

}  // namespace kadrune
