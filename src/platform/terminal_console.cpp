#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/key_press.h"
#include "platform/quit_question.h"
#include "platform/terminal_guard.h"

namespace kadrune {

namespace {

// The terminal in raw mode for the time of one key read: no line editing, no
// echo, and a read returns as soon as one byte is there. A signal that ends
// or stops the program meanwhile puts the terminal back first.
class RawMode {
 public:
  // False when standard input has no terminal settings to change.
  bool enter() {
    struct termios raw;
    if (::tcgetattr(STDIN_FILENO, &raw) != 0 || !guard_.enter()) return false;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    guard_.keep_reading_mode();
    return true;
  }

  // Puts the terminal back as it was. What came in raw mode and was not read
  // is dropped first: typed in the same burst as the key, it belongs to that
  // key press, and it was never echoed, so it must not start the next line
  // unseen.
  void leave() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    guard_.restore_terminal();
    guard_.leave();
  }

 private:
  TerminalGuard guard_;
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a closed or failing output loses the text, not the game
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

TerminalConsole::TerminalConsole()
    : input_is_terminal_(::isatty(STDIN_FILENO) == 1),
      lines_([this] { return next_input_byte(); }) {
  // A reader that goes away must not kill the game with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  // At a terminal, Ctrl-C asks before the game ends.
  asks_at_interrupt_ = input_is_terminal_ && ::isatty(STDOUT_FILENO) == 1;
  if (asks_at_interrupt_) TerminalGuard::hold_interrupts();
}

bool TerminalConsole::quit_at_interrupt() const { return quit_at_interrupt_; }

bool TerminalConsole::ask_whether_to_quit() {
  if (!kadrune::ask_whether_to_quit()) return false;
  quit_at_interrupt_ = true;
  input_ended_ = true;
  return true;
}

// Below the question, the line the game waits on, as text: the terminal
// keeps the colours that are set.
void TerminalConsole::draw_waiting_line() {
  std::string line;
  std::size_t at = 0;
  for (const Piece& piece : output_line_) {
    if (!piece.display) line.append(output_line_bytes_, at, piece.size);
    at += piece.size;
  }
  write_all(STDOUT_FILENO, line);
}

TerminalConsole::~TerminalConsole() { flush(); }

void TerminalConsole::write(std::string_view bytes) {
  output_.append(bytes);
  std::size_t line_end = bytes.rfind('\n');
  if (line_end != std::string_view::npos) {
    start_output_line();
    bytes.remove_prefix(line_end + 1);
  }
  if (!bytes.empty()) add_to_output_line(bytes, false);
  if (output_.size() >= 8192) flush();
}

void TerminalConsole::write_control(std::string_view bytes) {
  output_.append(bytes);
  add_to_output_line(bytes, true);
}

void TerminalConsole::add_to_output_line(std::string_view bytes, bool display) {
  output_line_bytes_.append(bytes);
  output_line_.push_back({bytes.size(), display});
}

void TerminalConsole::start_output_line() {
  output_line_bytes_.clear();
  output_line_.clear();
  output_line_written_ = false;
}

void TerminalConsole::flush() {
  write_all(STDOUT_FILENO, output_);
  output_.clear();
  if (!output_line_.empty()) output_line_written_ = true;
}

void TerminalConsole::warn(std::string_view message) {
  flush();
  write_all(STDERR_FILENO, message);
}

int TerminalConsole::next_input_byte() {
  if (input_position_ == input_filled_) {
    if (input_ended_) return -1;
    // The program is about to wait for the player: everything written so
    // far must be on the screen first. Lines typed ahead, already read in,
    // are taken without a flush each.
    flush();
    ssize_t n;
    for (;;) {
      // At a terminal a Ctrl-C, typed or pending, is asked about in raw
      // mode; the terminal has dropped the line typed so far.
      if (asks_at_interrupt_ && wait_for_input_or_interrupt() == 0) {
        RawMode raw;
        const bool raw_entered = raw.enter();
        const bool quit = ask_whether_to_quit();
        if (raw_entered) raw.leave();
        if (quit) return -1;
        draw_waiting_line();
        continue;
      }
      n = ::read(STDIN_FILENO, input_buffer_, sizeof input_buffer_);
      if (n >= 0 || errno != EINTR) break;
    }
    if (n <= 0) {
      input_ended_ = true;
      return -1;
    }
    input_filled_ = static_cast<std::size_t>(n);
    input_position_ = 0;
  }
  return static_cast<unsigned char>(input_buffer_[input_position_++]);
}

std::optional<std::string> TerminalConsole::read_line(std::size_t max_length) {
  return read_typed_line(max_length, false);
}

std::optional<std::string> TerminalConsole::read_command(std::size_t max_length) {
  return read_typed_line(max_length, true);
}

std::optional<std::string> TerminalConsole::read_typed_line(std::size_t max_length, bool command) {
  // Input typed ahead that came in with an earlier read goes first, as it is.
  const bool nothing_buffered = input_position_ == input_filled_ && !input_ended_;
  std::optional<PromptLine> prompt;
  if (nothing_buffered && input_is_terminal_) prompt = editable_prompt();
  if (prompt && editor() != nullptr) {
    // The editor writes the prompt line; everything before it goes now.
    const std::size_t line_bytes = output_line_bytes_.size();
    write_all(STDOUT_FILENO, std::string_view(output_).substr(0, output_.size() - line_bytes));
    output_.clear();
    std::optional<std::string> line = editor_->read_line(*prompt, command);
    start_output_line();
    if (editor_->quit_at_interrupt()) quit_at_interrupt_ = true;
    if (editor_->line_was_cut()) {
      warn("kadrune: the line was longer than " +
           std::to_string(LineEditor::MAX_LINE_CHARACTERS) +
           " characters; the rest of it was left out\n");
    }
    // What the editor read after the line is typed ahead (no more than the
    // one block it reads at a time, which the buffer holds).
    const std::string ahead = editor_->take_typed_ahead();
    input_filled_ = ahead.copy(input_buffer_, sizeof input_buffer_);
    input_position_ = 0;
    if (!line) {
      input_ended_ = true;
      return std::nullopt;
    }
    if (line->size() > max_length) line->resize(max_length);
    return line;
  }
  // What was written goes out when the read has to wait for the player.
  std::optional<std::string> line = lines_.read_line(max_length);
  start_output_line();
  return line;
}

namespace {

// Whether a display string shows anything on the screen: a character outside
// the terminal's escape sequences (ESC [ ... final byte, ESC ] ... BEL or
// ESC \, ESC and one character) or any byte from 128 up.
bool takes_room(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B && i + 1 < bytes.size()) {
      const char kind = bytes[++i];
      if (kind == '[') {
        while (++i < bytes.size() && (bytes[i] < 0x40 || bytes[i] > 0x7E)) {
        }
      } else if (kind == ']') {
        while (++i < bytes.size() && bytes[i] != '\a' &&
               !(bytes[i] == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '\\')) {
        }
        if (i < bytes.size() && bytes[i] == 0x1B) ++i;
      }
      continue;
    }
    if (byte >= 0x20 && byte != 0x7F) return true;
  }
  return false;
}

}  // namespace

// The line the output is on, as the editor needs it: none when part of it is
// written out already, or when it holds text other than printable ASCII or a
// display string that moves the cursor or shows characters of its own, since
// the editor could not tell where on the screen the typing begins.
std::optional<PromptLine> TerminalConsole::editable_prompt() const {
  if (output_line_written_) return std::nullopt;
  PromptLine prompt;
  prompt.display.emplace_back();
  std::size_t at = 0;
  for (const Piece& piece : output_line_) {
    const std::string_view bytes = std::string_view(output_line_bytes_).substr(at, piece.size);
    at += piece.size;
    for (char c : bytes) {
      const bool moves_cursor = c == '\b' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
      const auto byte = static_cast<unsigned char>(c);
      if (piece.display ? moves_cursor : byte < 0x20 || byte > 0x7E) return std::nullopt;
    }
    if (piece.display && takes_room(bytes)) return std::nullopt;
    if (piece.display) {
      prompt.display.back() += bytes;
    } else {
      prompt.text += bytes;
      prompt.display.resize(prompt.text.size() + 1);
    }
  }
  return prompt;
}

LineEditor* TerminalConsole::editor() {
  if (!editor_tried_) {
    editor_tried_ = true;
    editor_ = LineEditor::for_terminal();
  }
  return editor_.get();
}

std::optional<unsigned char> TerminalConsole::read_key() {
  // Keys typed ahead of a line read are already in the buffer.
  if (!input_is_terminal_ || input_position_ < input_filled_) {
    return lines_.read_byte();
  }
  flush();
  return read_raw_key();
}

std::optional<unsigned char> TerminalConsole::read_raw_key() {
  RawMode raw;
  if (!raw.enter()) return lines_.read_byte();
  int key = read_key_press();
  while (key == KEY_INTERRUPTED) {
    if (ask_whether_to_quit()) {
      key = KEY_END_OF_INPUT;
    } else {
      draw_waiting_line();
      key = read_key_press();
    }
  }
  raw.leave();
  if (key < 0) {
    input_ended_ = true;
    return std::nullopt;
  }
  return static_cast<unsigned char>(key);
}

}  // namespace kadrune
