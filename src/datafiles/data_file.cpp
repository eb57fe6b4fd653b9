#include "datafiles/data_file.h"

#include <cstring>
#include <vector>

namespace kadrune {

int DataFile::raw() {
  if (peeked_ != -2) {
    int b = peeked_;
    peeked_ = -2;
    return b;
  }
  if (ended_) return -1;
  int b = source_ ? source_->next() : -1;
  // Byte 26 ends the data: it and everything after it are never delivered.
  if (b < 0 || b == 26) {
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

std::size_t read_text_line(DataFile& file, std::span<char> buffer) {
  if (buffer.empty()) return 0;
  std::size_t limit = buffer.size() - 1;
  std::size_t length = 0;
  // Collect into a scratch copy first: a read that finds nothing must leave
  // the caller's buffer as it was.
  std::vector<char> bytes;
  bytes.reserve(limit);
  while (length < limit) {
    int b = file.get();
    if (b < 0) {
      file.set_eof();
      break;
    }
    bytes.push_back(static_cast<char>(b));
    ++length;
    if (b == 10) break;
  }
  if (length == 0) return 0;
  std::memcpy(buffer.data(), bytes.data(), length);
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

void for_each_data_line(DataFile& file, std::size_t n, const ScrambleKey& key,
                        const std::function<void(const DataLine&)>& use) {
  std::vector<char> buffer(n, '\0');
  int number = 1;
  while (!file.eof()) {
    std::size_t length = read_text_line(file, buffer);
    // The line feed is never scrambled, so it can be looked for before the
    // descrambler possibly cuts the line short.
    bool ends_line = length > 0 && buffer[length - 1] == '\n';
    descramble_line(buffer.data(), key);
    if (file.eof()) break;
    use(DataLine{buffer.data(), number, !ends_line});
    if (ends_line) ++number;
  }
}

}  // namespace kadrune
