#include "platform/transcript.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kadrune {

Outcome<TranscriptFile> TranscriptFile::open(const std::string& path,
                                             const OutputPlaces& places) {
  Outcome<int> fd = open_output_file(path, places, true);
  if (!fd) return fd.failure();
  return TranscriptFile(path, *fd);
}

TranscriptFile::TranscriptFile(TranscriptFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

TranscriptFile::~TranscriptFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status TranscriptFile::append(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{std::strerror(errno)};
    if (n == 0) return Failure{"nothing could be written"};
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return Done{};
}

TranscriptConsole::TranscriptConsole(Console& screen, TranscriptFile file)
    : screen_(screen), file_(std::move(file)) {}

TranscriptConsole::~TranscriptConsole() { flush(); }

namespace {

// Plain text: the printable characters, bytes from 128 up as they are (the
// letters of UTF-8 and of the older character sets), tabs and line feeds.
// The bell, escapes, backspaces, carriage returns and the other control bytes
// act on a terminal and have no place in a text file.
void append_plain(std::string& text, std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 ? byte != 0x7F : c == '\t' || c == '\n') text.push_back(c);
  }
}

}  // namespace

void TranscriptConsole::write(std::string_view bytes) {
  screen_.write(bytes);
  append_plain(held_, bytes);
}

// A display string leaves no text. An erasure blanks the marker before it, as
// many characters as it writes blanks, and the transcript drops them; only
// the line still held back can lose characters.
void TranscriptConsole::write_control(std::string_view bytes) {
  screen_.write_control(bytes);
  if (bytes.find('\b') == std::string_view::npos) return;
  const auto blanks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
  const std::size_t line_start = held_.rfind('\n') + 1;  // npos + 1 is 0
  held_.resize(held_.size() - std::min(blanks, held_.size() - line_start));
}

std::optional<std::string> TranscriptConsole::read_line(std::size_t max_length) {
  flush();
  return logged(screen_.read_line(max_length));
}

std::optional<std::string> TranscriptConsole::read_command(std::size_t max_length) {
  flush();
  return logged(screen_.read_command(max_length));
}

std::optional<unsigned char> TranscriptConsole::read_key() {
  write_out(held_.rfind('\n') + 1);
  return screen_.read_key();
}

// The typed line goes in as the game takes it: up to a NUL, if it has one.
std::optional<std::string> TranscriptConsole::logged(std::optional<std::string> line) {
  if (line) {
    append_plain(held_, std::string_view(*line).substr(0, line->find('\0')));
    held_.push_back('\n');
    flush();
  }
  return line;
}

void TranscriptConsole::write_out(std::size_t count) {
  if (count == 0) return;
  if (!failed_) {
    Status written = file_.append(std::string_view(held_).substr(0, count));
    if (!written) {
      failed_ = true;
      screen_.warn("kadrune: the transcript " + file_.path() +
                   " cannot be written: " + written.reason() + "\n");
    }
  }
  held_.erase(0, count);
}

}  // namespace kadrune
