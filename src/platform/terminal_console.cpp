#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kadrune {

namespace {

// The terminal settings to put back if a signal ends the program while a key
// is being read in raw mode; only touched by async-signal-safe code.
struct termios saved_terminal;
volatile sig_atomic_t terminal_is_raw = 0;

extern "C" void restore_terminal_and_reraise(int signal_number) {
  if (terminal_is_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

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
}

TerminalConsole::~TerminalConsole() { flush(); }

void TerminalConsole::write(std::string_view bytes) {
  output_.append(bytes);
  if (output_.size() >= 8192) flush();
}

void TerminalConsole::flush() {
  write_all(STDOUT_FILENO, output_);
  output_.clear();
}

void TerminalConsole::warn(std::string_view message) {
  flush();
  write_all(STDERR_FILENO, message);
}

int TerminalConsole::next_input_byte() {
  if (input_position_ == input_filled_) {
    if (input_ended_) return -1;
    ssize_t n;
    do {
      n = ::read(STDIN_FILENO, input_buffer_, sizeof input_buffer_);
    } while (n < 0 && errno == EINTR);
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
  flush();
  return lines_.read_line(max_length);
}

std::optional<unsigned char> TerminalConsole::read_key() {
  flush();
  // Keys typed ahead of a line read are already in the buffer.
  if (!input_is_terminal_ || input_position_ < input_filled_) {
    return lines_.read_byte();
  }
  return read_raw_key();
}

std::optional<unsigned char> TerminalConsole::read_raw_key() {
  struct termios raw;
  if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return lines_.read_byte();
  raw = saved_terminal;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;

  struct sigaction action {
  }, old_int{}, old_term{}, old_hup{};
  action.sa_handler = restore_terminal_and_reraise;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &old_int);
  ::sigaction(SIGTERM, &action, &old_term);
  ::sigaction(SIGHUP, &action, &old_hup);
  terminal_is_raw = 1;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);

  unsigned char key = 0;
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, &key, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1 && key == 27) {
    // The rest of an escape sequence arrives at once; swallow it so that an
    // arrow or function key is one key press.
    struct pollfd waiting {
      STDIN_FILENO, POLLIN, 0
    };
    unsigned char rest;
    while (::poll(&waiting, 1, 30) == 1 && ::read(STDIN_FILENO, &rest, 1) == 1) {
    }
  }

  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  terminal_is_raw = 0;
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGTERM, &old_term, nullptr);
  ::sigaction(SIGHUP, &old_hup, nullptr);

  if (n != 1) {
    input_ended_ = true;
    return std::nullopt;
  }
  return key;
}

}  // namespace kadrune
