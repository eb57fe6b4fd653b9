#include "platform/trace_file.h"

#include <cerrno>
#include <cstring>

namespace kadrune {

Outcome<std::unique_ptr<TraceFile>> TraceFile::open(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return Failure{std::strerror(errno)};
  return std::unique_ptr<TraceFile>(new TraceFile(file));
}

TraceFile::~TraceFile() { close(); }

void TraceFile::write(std::string_view text) {
  if (file_ == nullptr || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) failed_ = true;
}

void TraceFile::flush() {
  if (file_ != nullptr && std::fflush(file_) != 0) failed_ = true;
}

bool TraceFile::close() {
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

}  // namespace kadrune
