#include "platform/data_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/file_kind.h"

namespace kadrune {

namespace {

// Reads a file through a small buffer. Any read error is taken as the end of
// the data: the reader then sees a short file, never an abort.
class FileByteSource : public ByteSource {
 public:
  using ReadBytes = std::function<ssize_t(int, char*, std::size_t)>;
  FileByteSource(int fd, FileStamp stamp, ReadBytes read_bytes)
      : fd_(fd), stamp_(stamp), read_bytes_(std::move(read_bytes)) {}
  ~FileByteSource() override { ::close(fd_); }
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  bool failed() const override { return failed_; }
  std::optional<FileStamp> stamp() const override { return stamp_; }
  int next() override {
    if (position_ == filled_ && !refill()) return -1;
    return static_cast<unsigned char>(buffer_[position_++]);
  }
  std::size_t read(char* buffer, std::size_t size) override {
    // A read of a block or more goes straight into the caller's buffer: a
    // whole room file in one system call.
    if (position_ == filled_ && size >= sizeof buffer_) return read_into(buffer, size);
    if (position_ == filled_ && !refill()) return 0;
    std::size_t n = std::min(size, filled_ - position_);
    std::memcpy(buffer, buffer_ + position_, n);
    position_ += n;
    return n;
  }

 private:
  bool refill() {
    filled_ = read_into(buffer_, sizeof buffer_);
    position_ = 0;
    return filled_ > 0;
  }
  std::size_t read_into(char* buffer, std::size_t size) {
    // The file ends where its size said when it was opened.
    const auto told = static_cast<std::uint64_t>(std::max<std::int64_t>(stamp_.size, 0));
    size =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, told - std::min(told, delivered_)));
    if (size == 0) finished_ = true;
    if (finished_) return 0;
    ssize_t n;
    do {
      n = read_bytes_(fd_, buffer, size);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
      finished_ = true;
      failed_ = n < 0;
      return 0;
    }
    auto given = static_cast<std::size_t>(n);
    delivered_ += given;
    // A read that gives less than was asked and brings the bytes to the
    // size the open told is at the end: no further read is needed to see
    // it. Any other short read may be followed by more.
    if (given < size && delivered_ == static_cast<std::uint64_t>(stamp_.size)) finished_ = true;
    return given;
  }

  int fd_;
  FileStamp stamp_;
  ReadBytes read_bytes_;
  char buffer_[4096] = {};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t delivered_ = 0;
  bool finished_ = false;
  bool failed_ = false;
};

FileStamp stamp_from(const struct stat& info) {
  return FileStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                   static_cast<std::int64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_mtim.tv_sec),
                   static_cast<std::int64_t>(info.st_mtim.tv_nsec),
                   static_cast<std::int64_t>(info.st_ctim.tv_sec),
                   static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

bool is_single_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

bool is_plain_file(const std::filesystem::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool earlier(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool same_time(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

bool DiskDataDirectory::FolderStamp::operator==(const FolderStamp& other) const {
  return device == other.device && inode == other.inode && same_time(modified, other.modified) &&
         same_time(changed, other.changed);
}

std::optional<DiskDataDirectory::FolderStamp> DiskDataDirectory::stamp_of(
    const std::filesystem::path& folder) {
  struct stat info;
  if (::stat(folder.c_str(), &info) != 0) return std::nullopt;
  return FolderStamp{info.st_dev, info.st_ino, info.st_mtim, info.st_ctim};
}

namespace {

char in_capitals(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool same_name_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (in_capitals(a[i]) != in_capitals(b[i])) return false;
  }
  return true;
}

std::string name_in_capitals(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = in_capitals(c);
  return key;
}

DiskDataDirectory::DiskDataDirectory(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path DiskDataDirectory::find(std::string_view name) {
  if (!is_single_name(name)) return {};
  if (!listed_) read_listing();
  if (std::filesystem::path found = find_listed(name); !found.empty()) return found;
  if (listing_is_current()) return {};
  read_listing();
  return find_listed(name);
}

// The entry of exactly that name wins. Several others may differ from it in
// case alone; then the first in name order wins, so that the choice does not
// depend on the order the folder lists them in.
std::filesystem::path DiskDataDirectory::find_listed(std::string_view name) const {
  auto entries = listing_.find(name_in_capitals(name));
  if (entries == listing_.end()) return {};
  const std::string* found = find_entry_named(
      entries->second, name, [](const std::string& entry) -> const std::string& { return entry; },
      [&](const std::string& entry) { return is_plain_file(folder_ / entry); });
  return found ? folder_ / *found : std::filesystem::path();
}

std::vector<std::string> DiskDataDirectory::list_folder() {
  std::vector<std::string> names;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder_, ec), end;
  for (; !ec && it != end; it.increment(ec)) names.push_back(it->path().filename().string());
  return names;
}

void DiskDataDirectory::read_listing() {
  // The clock the file system stamps changes with, read before the folder:
  // a folder changed before this tick shows any later change in its times.
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  ::clock_gettime(CLOCK_REALTIME, &now);
#endif
  std::optional<FolderStamp> stamp = stamp_of(folder_);
  listed_stamp_ = stamp.value_or(FolderStamp{});
  listing_racy_ = !stamp || !earlier(stamp->modified, now) || !earlier(stamp->changed, now);
  listing_.clear();
  for (std::string& entry : list_folder())
    listing_[name_in_capitals(entry)].push_back(std::move(entry));
  for (auto& [key, entries] : listing_) std::sort(entries.begin(), entries.end());
  listed_ = true;
}

bool DiskDataDirectory::listing_is_current() const {
  if (listing_racy_) return false;
  std::optional<FolderStamp> stamp = stamp_of(folder_);
  return stamp && *stamp == listed_stamp_;
}

bool DiskDataDirectory::exists(std::string_view name) {
  if (!is_single_name(name)) return false;
  // The exact name wins whenever it is a regular file, as find() has it:
  // one stat, and no look at the listing.
  return is_plain_file(folder_ / std::string(name)) || !find(name).empty();
}

// Without O_NONBLOCK an entry that is a named pipe would hold the open until
// a writer came; it is refused as no regular file once open.
int DiskDataDirectory::open_file(const char* path) {
  return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

int DiskDataDirectory::stat_file(const char* path, struct stat* info) {
  return ::stat(path, info);
}

std::optional<FileStamp> DiskDataDirectory::stamp_of(std::string_view name) {
  if (!is_single_name(name)) return std::nullopt;
  struct stat info;
  if (stat_file((folder_ / std::string(name)).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return stamp_from(info);
}

ssize_t DiskDataDirectory::read_bytes(int fd, char* buffer, std::size_t length) {
  return ::read(fd, buffer, length);
}

std::optional<std::string> DiskDataDirectory::kind_of_entry(std::string_view name) {
  if (!is_single_name(name) || !find(name).empty()) return std::nullopt;
  // No regular file answers to the name; find() has read the listing. The
  // entry of exactly that name tells first, then the others in name order.
  auto entries = listing_.find(name_in_capitals(name));
  if (entries == listing_.end()) return std::nullopt;
  std::vector<std::string> names = entries->second;
  std::stable_partition(names.begin(), names.end(),
                        [&](const std::string& entry) { return entry == name; });
  for (const std::string& entry : names) {
    if (std::optional<std::string> what = not_a_file(folder_ / entry)) return what;
  }
  return std::nullopt;
}

Outcome<std::unique_ptr<ByteSource>> DiskDataDirectory::open(std::string_view name) {
  if (!is_single_name(name)) return Failure{"not a file name inside the data folder"};
  // The exact name wins whenever it is a regular file, as find() has it:
  // tried first, it needs no look at the listing. Anything else it may be
  // (missing, another kind of entry, locked) goes the way of find().
  if (auto exact = open_regular(folder_ / std::string(name))) return exact;
  std::filesystem::path path = find(name);
  if (path.empty()) {
    std::optional<std::string> what = kind_of_entry(name);
    return Failure{what ? "it is " + *what + ", not a file" : "no such file"};
  }
  return open_regular(path);
}

Outcome<std::unique_ptr<ByteSource>> DiskDataDirectory::open_regular(
    const std::filesystem::path& path) {
  int fd;
  do {
    fd = open_file(path.c_str());
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return Failure{std::strerror(errno)};
  // The stamp is that of the file opened, so it tells of the bytes read.
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    std::optional<std::string> what = not_a_file(fd);
    ::close(fd);
    return Failure{"it is " + what.value_or("no regular file") + ", not a file"};
  }
  return std::unique_ptr<ByteSource>(std::make_unique<FileByteSource>(
      fd, stamp_from(info), [this](int file, char* buffer, std::size_t length) {
        return read_bytes(file, buffer, length);
      }));
}

}  // namespace kadrune
