// A forward-only stream of raw bytes: what the data directory hands out when
// a file is opened. A failing read ends the stream, like the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kadrune {

// What one stat tells of a file: which file it is, its size, when its bytes
// were last written and when the file last changed in any way. A file with
// the same stamp holds the same bytes as before: the modification time can
// be put back (cp -p, tar, rsync -t do), but the change time cannot, and
// every write and every setting of the times moves it.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::int64_t changed_seconds = 0;
  std::int64_t changed_nanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0..255), or -1 at the end of the data or on a read error.
  virtual int next() = 0;
  // Whether the data ended because a read failed.
  virtual bool failed() const { return false; }
  // The stamp of the file the bytes come from, as it was when it was opened;
  // none when the source cannot tell.
  virtual std::optional<FileStamp> stamp() const { return std::nullopt; }
  // Up to size next bytes into buffer; the number given, 0 at the end of
  // the data. The same bytes as that many calls of next().
  virtual std::size_t read(char* buffer, std::size_t size) {
    std::size_t n = 0;
    for (int b; n < size && (b = next()) >= 0; ++n) buffer[n] = static_cast<char>(b);
    return n;
  }
};

// Serves bytes held in memory; used by tests and by tools that read stdin.
class MemoryByteSource : public ByteSource {
 public:
  explicit MemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  void append(std::string_view more) { bytes_.append(more); }
  int next() override {
    if (position_ >= bytes_.size()) return -1;
    return static_cast<unsigned char>(bytes_[position_++]);
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace kadrune
