// A transcript of the game: everything the player is shown, with each typed
// line after its prompt, appended to a file as plain text.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/outcome.h"
#include "platform/output_file.h"

namespace kadrune {

// The file a transcript is appended to; created when it is not there.
class TranscriptFile {
 public:
  // A failure says why: "Permission denied", or why the file may not be
  // written (open_output_file).
  static Outcome<TranscriptFile> open(const std::string& path, const OutputPlaces& places = {});
  TranscriptFile(TranscriptFile&& other) noexcept;
  TranscriptFile& operator=(TranscriptFile&&) = delete;
  TranscriptFile(const TranscriptFile&) = delete;
  ~TranscriptFile();

  const std::string& path() const { return path_; }
  // All the bytes, or the reason they could not all be written.
  Status append(std::string_view bytes);

 private:
  TranscriptFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  std::string path_;
  int fd_;
};

// A console that passes everything on to the player's console and keeps a
// transcript beside it. The transcript holds the game's text and the lines
// the player typed, each after its prompt with a line end, but no display
// strings, and no pause marker that was erased again, nor its erasure. It is
// plain text: of the control bytes only tabs and line feeds are kept. What
// the transcript holds is in the file whenever the game waits for a line, so
// a game that is killed loses nothing it showed; at a pause for a key, the
// line that shows the marker is still held back, for the erasure to take
// back. A file that cannot be written is named once and the game goes on
// without it.
class TranscriptConsole : public Console {
 public:
  TranscriptConsole(Console& screen, TranscriptFile file);
  ~TranscriptConsole() override;
  TranscriptConsole(const TranscriptConsole&) = delete;
  TranscriptConsole& operator=(const TranscriptConsole&) = delete;

  void write(std::string_view bytes) override;
  void write_control(std::string_view bytes) override;
  std::optional<std::string> read_line(std::size_t max_length) override;
  std::optional<std::string> read_command(std::size_t max_length) override;
  std::optional<unsigned char> read_key() override;
  void warn(std::string_view message) override { screen_.warn(message); }
  // Writes everything the transcript holds.
  void flush() { write_out(held_.size()); }

 private:
  std::optional<std::string> logged(std::optional<std::string> line);
  void write_out(std::size_t count);

  Console& screen_;
  TranscriptFile file_;
  std::string held_;  // not yet in the file
  bool failed_ = false;
};

}  // namespace kadrune
