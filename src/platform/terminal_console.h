// The console of a real process: standard input, output and error.
#pragma once

#include "platform/console.h"

namespace kadrune {

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Output is buffered, and flushed before the program waits for input (a
  // read of standard input, a key in raw mode), before a warning and at the
  // end; a long stretch of output also goes out in blocks on its way.
  void write(std::string_view bytes) override;
  std::optional<std::string> read_line(std::size_t max_length) override;
  // On a terminal the key is read in raw mode, without echo and without
  // waiting for Return. One key press is one key, whatever number of bytes
  // it sends: an escape sequence (an arrow or function key) or a UTF-8
  // character counts once, and the key is its first byte. Keys typed in the
  // same burst go with it: they were not echoed and do not reach the next
  // read. Keys typed ahead that came in with an earlier line are taken one
  // byte at a time. Otherwise (not a terminal) the key is the next byte of
  // standard input.
  std::optional<unsigned char> read_key() override;
  void warn(std::string_view message) override;
  void flush();

 private:
  int next_input_byte();
  std::optional<unsigned char> read_raw_key();

  std::string output_;
  char input_buffer_[4096] = {};
  std::size_t input_position_ = 0;
  std::size_t input_filled_ = 0;
  bool input_ended_ = false;
  bool input_is_terminal_;
  LineInput lines_;
};

}  // namespace kadrune
