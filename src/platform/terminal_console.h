// The console of a real process: standard input, output and error.
#pragma once

#include <memory>
#include <vector>

#include "platform/console.h"
#include "platform/line_editor.h"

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
  void write_control(std::string_view bytes) override;
  // When standard input and output are a terminal and the build has line
  // editing, lines are read through the line editor, which writes the
  // prompt line itself and echoes the typing; commands go into its history,
  // answers do not. Otherwise, and when the prompt line holds anything but
  // printable ASCII text and display strings, the terminal's own echo and
  // line editing serve, as they do for piped input. Either way the line
  // keeps its first max_length bytes.
  std::optional<std::string> read_line(std::size_t max_length) override;
  std::optional<std::string> read_command(std::size_t max_length) override;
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
  // When standard input and output are a terminal, Ctrl-C asks first,
  // whatever the game waits for (a command, an answer, a key): a second
  // Ctrl-C ends the program at once; no puts the line the game waits on
  // back on the screen, below the question; yes is the end of input, and
  // this tells so. Not at a terminal, Ctrl-C ends the program at once.
  bool quit_at_interrupt() const;

 private:
  int next_input_byte();
  std::optional<unsigned char> read_raw_key();
  std::optional<std::string> read_typed_line(std::size_t max_length, bool command);
  std::optional<PromptLine> editable_prompt() const;
  LineEditor* editor();
  void start_output_line();
  bool ask_whether_to_quit();
  void draw_waiting_line();

  std::string output_;
  // The line the output is on, from its start: its bytes, and the pieces
  // they came in, text or display strings, each marked; and whether some
  // of it is written out already. The bytes are kept in one string that
  // keeps its room from line to line.
  struct Piece {
    std::size_t size;
    bool display;
  };
  void add_to_output_line(std::string_view bytes, bool display);
  std::string output_line_bytes_;
  std::vector<Piece> output_line_;
  bool output_line_written_ = false;
  std::unique_ptr<LineEditor> editor_;
  bool editor_tried_ = false;
  char input_buffer_[4096] = {};
  std::size_t input_position_ = 0;
  std::size_t input_filled_ = 0;
  bool input_ended_ = false;
  bool input_is_terminal_;
  bool asks_at_interrupt_ = false;
  bool quit_at_interrupt_ = false;
  LineInput lines_;
};

}  // namespace kadrune
