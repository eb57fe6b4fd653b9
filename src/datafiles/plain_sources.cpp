/*
 * Wraps each opened source so that its bytes are scrambled on the way out. Single-byte and block
 * reads advance the same key position, so a caller may mix them within one line.
 */
#include "datafiles/plain_sources.h"

namespace kadrune {

Outcome<std::unique_ptr<ByteSource>> PlainSourceDirectory::open(std::string_view name) {
  Outcome<std::unique_ptr<ByteSource>> opened = folder_.open(name);
  if (!opened) return Failure{opened.reason()};
  return std::unique_ptr<ByteSource>(new ScramblingByteSource(std::move(*opened), key_));
}

unsigned char ScramblingByteSource::scramble(unsigned char b) {
  if (is_unscrambled_byte(b)) {
    if (b == 10) position_ = 0;
    return b;
  }
  auto stored = static_cast<unsigned char>(~b ^ key_.at(position_));
  if (++position_ == SCRAMBLE_KEY_LENGTH) position_ = 0;
  return stored;
}

int ScramblingByteSource::next() {
  int b = plain_->next();
  // A negative result is no byte: it goes to the caller as it is and moves no key position.
  return b < 0 ? b : scramble(static_cast<unsigned char>(b));
}

std::size_t ScramblingByteSource::read(char* buffer, std::size_t size) {
  std::size_t n = plain_->read(buffer, size);
  for (std::size_t i = 0; i < n; ++i) {
    buffer[i] = static_cast<char>(scramble(static_cast<unsigned char>(buffer[i])));
  }
  return n;
}

}  // namespace kadrune
