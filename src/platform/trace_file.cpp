/*
 * Wraps an opened descriptor in a buffered stream, puts off truncation to the first non-empty
 * write, and gathers every later error in one flag that close() reports.
 */
#include "platform/trace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kadrune {

Outcome<std::unique_ptr<TraceFile>> TraceFile::open(const std::string& path,
                                                    const OutputPlaces& places) {
  Outcome<int> fd = open_output_file(path, places, false);
  if (!fd) return fd.failure();
  struct stat info;
  const bool regular = ::fstat(*fd, &info) == 0 && S_ISREG(info.st_mode);
  std::FILE* file = ::fdopen(*fd, "w");
  if (file == nullptr) {
    // The reason is taken before close(), which may change errno.
    Failure failure{std::strerror(errno)};
    ::close(*fd);
    return failure;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(file, regular));
}

TraceFile::~TraceFile() { close(); }

void TraceFile::write(std::string_view text) {
  if (file_ == nullptr || text.empty()) return;
  // Runs once, while the stream's buffer is still empty; a pipe or device is not truncated.
  if (to_empty_) {
    to_empty_ = false;
    if (::ftruncate(::fileno(file_), 0) != 0) failed_ = true;
  }
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void TraceFile::flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
}

bool TraceFile::close() {
  if (file_ != nullptr) {
    // Buffered text goes out here, so a full disk may show only now; the null pointer then makes
    // the destructor's call do nothing.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace kadrune
