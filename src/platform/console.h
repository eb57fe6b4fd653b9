// The console the engine talks through: the one place where the game meets
// the player's keyboard and screen. The engine core never touches stdin,
// stdout or stderr itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_source.h"

namespace kadrune {

class Console {
 public:
  virtual ~Console() = default;
  // Output, byte for byte: colour strings and backspaces are passed through
  // for the terminal to interpret.
  virtual void write(std::string_view bytes) = 0;
  // Output that drives the terminal and shows no text of its own: a display
  // string of the colour file, or the backspaces and blanks that erase the
  // pause marker shown last. The same bytes as write() gives them; a console
  // that keeps a log of the game's text leaves them out of it, and an
  // erasure takes the marker out of the log too.
  virtual void write_control(std::string_view bytes) { write(bytes); }
  // One line with echo, its line end not kept; none at the end of input.
  // Only the first max_length bytes are kept: the rest of the line, however
  // long, is read and dropped, so a line never costs more memory than that.
  // An answer to a question (the QUIT confirmation, a save name).
  virtual std::optional<std::string> read_line(std::size_t max_length) = 0;
  // A command typed at the prompt: read as a line is. A console that keeps a
  // history of the player's commands keeps this one, and no answer.
  virtual std::optional<std::string> read_command(std::size_t max_length) {
    return read_line(max_length);
  }
  // One key without echo; none at the end of input.
  virtual std::optional<unsigned char> read_key() = 0;
  // A note for the game's author (bad data), kept apart from the game's own
  // output: standard error on a terminal.
  virtual void warn(std::string_view message) = 0;
};

// Splits a byte stream into typed lines. A carriage return right before the
// line feed is dropped, as a text-mode stream does, so input typed on any
// platform gives the same lines; a last line without line feed still counts.
class LineInput {
 public:
  explicit LineInput(std::function<int()> next_byte) : next_byte_(std::move(next_byte)) {}
  // A line of which the first max_length bytes are kept.
  std::optional<std::string> read_line(std::size_t max_length);
  std::optional<unsigned char> read_byte();

 private:
  int take();
  std::function<int()> next_byte_;
  int peeked_ = -2;  // -2: nothing peeked
};

// A console for tests and tools: input given up front, output collected.
// Typed lines are not echoed into the output, just as the terminal's echo is
// not part of what the program writes.
class ScriptedConsole : public Console {
 public:
  explicit ScriptedConsole(std::string input = {});
  ScriptedConsole(const ScriptedConsole&) = delete;
  ScriptedConsole& operator=(const ScriptedConsole&) = delete;
  void write(std::string_view bytes) override { output_.append(bytes); }
  std::optional<std::string> read_line(std::size_t max_length) override;
  std::optional<unsigned char> read_key() override;
  void warn(std::string_view message) override { warnings_.append(message); }

  // More typed input, read after what was given before.
  void add_input(std::string_view more) { source_.append(more); }
  const std::string& output() const { return output_; }
  const std::string& warnings() const { return warnings_; }
  // Called before every line or key read with the number of reads made so
  // far; lets a test change the world while the game waits for the player.
  void on_read(std::function<void(int)> hook) { hook_ = std::move(hook); }

 private:
  MemoryByteSource source_;
  LineInput input_;
  std::string output_;
  std::string warnings_;
  std::function<void(int)> hook_;
  int reads_ = 0;
};

}  // namespace kadrune
