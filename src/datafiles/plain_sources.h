// A world's folder of plain sources, played as it stands: every file is
// scrambled as it is read, byte for byte as kadrune-pack would have stored
// it, so the engine reads the same bytes from a plain folder as from the
// packed one. Names, existence and stamps are the folder's own.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "datafiles/scramble.h"
#include "platform/data_directory.h"

namespace kadrune {

class PlainSourceDirectory : public DataDirectory {
 public:
  // The folder is used, not owned; it must outlive this one.
  PlainSourceDirectory(DataDirectory& folder, const ScrambleKey& key)
      : folder_(folder), key_(key) {}
  bool exists(std::string_view name) override { return folder_.exists(name); }
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::string describe() const override { return folder_.describe(); }

 private:
  DataDirectory& folder_;
  ScrambleKey key_;
};

// Scrambles the bytes of another source as they pass: the key position
// restarts after every line feed, and the bytes 10, 13 and 26 pass
// unchanged and take no key position (scramble_text, one byte at a time).
class ScramblingByteSource : public ByteSource {
 public:
  ScramblingByteSource(std::unique_ptr<ByteSource> plain, const ScrambleKey& key)
      : plain_(std::move(plain)), key_(key) {}
  int next() override;
  std::size_t read(char* buffer, std::size_t size) override;
  bool failed() const override { return plain_->failed(); }
  std::optional<FileStamp> stamp() const override { return plain_->stamp(); }

 private:
  unsigned char scramble(unsigned char b);
  std::unique_ptr<ByteSource> plain_;
  ScrambleKey key_;
  std::size_t position_ = 0;
};

}  // namespace kadrune
