#include "datafiles/data_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "text/ascii.h"

namespace kadrune {

DataFile::DataFile(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)),
      chunk_(new char[CHUNK_SIZE]) {}  // left unset: every byte is read before it is used

bool DataFile::fill() {
  filled_ = source_ ? source_->read(chunk_.get(), CHUNK_SIZE) : 0;
  position_ = 0;
  return filled_ > 0;
}

int DataFile::raw() {
  if (peeked_ != -2) {
    int b = peeked_;
    peeked_ = -2;
    return b;
  }
  if (ended_) return -1;
  if (position_ == filled_ && !fill()) {
    ended_ = true;
    return -1;
  }
  int b = static_cast<unsigned char>(chunk_[position_++]);
  // Byte 26 ends the data: it and everything after it are never delivered.
  if (b == 26) {
    ended_ = true;
    return -1;
  }
  return b;
}

int DataFile::get() {
  int b = raw();
  if (b == 13) {
    int after = raw();
    if (after == 10) return 10;
    peeked_ = after;
  }
  return b;
}

std::size_t DataFile::take_plain(char* out, std::size_t size) {
  if (peeked_ != -2 || ended_) return 0;
  if (position_ == filled_ && !fill()) return 0;
  const char* from = chunk_.get() + position_;
  std::size_t n = std::min(size, filled_ - position_);
  if (const void* at = std::memchr(from, '\n', n)) {
    n = static_cast<std::size_t>(static_cast<const char*>(at) - from);
  }
  // Carriage returns and the byte 26 are rare: looked for one by one only
  // when a byte that low is there at all.
  if (has_byte_below(from, n, 27)) {
    n = static_cast<std::size_t>(
        std::find_if(from, from + n, [](char c) { return c == '\r' || c == '\x1A'; }) - from);
  }
  std::memcpy(out, from, n);
  position_ += n;
  return n;
}

std::size_t read_text_line(DataFile& file, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  std::size_t limit = buffer.size() - 1;
  std::size_t length = 0;
  // Bytes go straight into the buffer: a read that finds nothing writes
  // nothing, so it leaves the caller's buffer as it was.
  while (length < limit) {
    std::size_t plain = file.take_plain(buffer.data() + length, limit - length);
    length += plain;
    if (plain > 0) continue;
    int b = file.get();
    if (b < 0) {
      file.set_eof();
      break;
    }
    buffer[length++] = static_cast<char>(b);
    if (b == 10) break;
  }
  if (length == 0) return 0;
  buffer[length] = '\0';
  return length;
}

void cut_line_end(char* text) {
  if (char* cr = std::strchr(text, '\r')) *cr = '\0';
  if (char* lf = std::strchr(text, '\n')) *lf = '\0';
}

void cut_line_end(std::string& text) {
  std::size_t cr = text.find('\r');
  if (cr != std::string::npos) text.resize(cr);
  std::size_t lf = text.find('\n');
  if (lf != std::string::npos) text.resize(lf);
}

DataLineReader::DataLineReader(DataFile& file, std::size_t n, const ScrambleKey& key)
    : file_(file), key_(key), buffer_(n + DATA_LINE_SLACK, '\0'), n_(n) {
  line_.text = buffer_.data();
  line_.capacity = n;
}

const DataLine* DataLineReader::next() {
  const std::size_t n = n_;
  char* text = buffer_.data();
  while (!file_.eof()) {
    // Most lines are whole in the bytes read so far and need no text-mode
    // rule: they are taken at once, and descrambled knowing where the line
    // feed is. Every other line goes the byte-by-byte way below.
    if (std::optional<DataFile::WholeLine> whole = file_.take_whole_line(text, n - 1, key_)) {
      // Field by field: the line's text and capacity stay as they are.
      line_.number = number_++;
      line_.is_piece = false;
      line_.length = whole->text;
      return &line_;
    }
    std::size_t length = read_text_line(file_, std::span<char>(text, n));
    // The line feed is never scrambled, so it can be looked for before the
    // descrambler possibly cuts the line short.
    bool ends_line = length > 0 && buffer_[length - 1] == '\n';
    descramble_line(text, key_);
    if (file_.eof()) break;
    line_ = DataLine{text, number_, !ends_line, std::strlen(text), n};
    if (ends_line) ++number_;
    return &line_;
  }
  return nullptr;
}

}  // namespace kadrune
