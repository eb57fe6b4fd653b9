// A forward-only stream of raw bytes: what the data directory hands out when
// a file is opened. A failing read ends the stream, like the end of the file.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kadrune {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0..255), or -1 at the end of the data or on a read error.
  virtual int next() = 0;
  // Whether the data ended because a read failed.
  virtual bool failed() const { return false; }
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
