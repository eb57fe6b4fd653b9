#include "steady_world.h"

#include <algorithm>
#include <cstring>

namespace kadrune::solve {

namespace {

// The bytes of a file held in memory, read in place, with its stamp.
class HeldBytes : public ByteSource {
 public:
  HeldBytes(std::string_view bytes, FileStamp stamp) : bytes_(bytes), stamp_(stamp) {}
  int next() override {
    if (at_ >= bytes_.size()) return -1;
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  std::optional<FileStamp> stamp() const override { return stamp_; }
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t count = std::min(size, bytes_.size() - at_);
    if (count > 0) std::memcpy(buffer, bytes_.data() + at_, count);
    at_ += count;
    return count;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
  FileStamp stamp_;
};

}  // namespace

// A file's stamp is its place among the world's files and its size: no
// two files share one, and none changes.
std::optional<FileStamp> SteadyWorld::stamp_of(const tools::WorldFile* file) const {
  if (file == nullptr) return std::nullopt;
  FileStamp stamp;
  stamp.device = 1;
  stamp.inode = static_cast<std::uint64_t>(file - world_.files().data()) + 1;
  stamp.size = static_cast<std::int64_t>(file->stored.size());
  return stamp;
}

std::optional<FileStamp> SteadyWorld::stamp_of(std::string_view name) {
  return stamp_of(world_.find(name));
}

Outcome<std::unique_ptr<ByteSource>> SteadyWorld::open(std::string_view name) {
  const tools::WorldFile* file = world_.find(name);
  if (file == nullptr) return Failure{"No such file or directory"};
  return std::unique_ptr<ByteSource>(new HeldBytes(file->stored, *stamp_of(file)));
}

}  // namespace kadrune::solve
