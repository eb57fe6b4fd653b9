#include "platform/terminal_console.h"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace kadrune {

namespace {

// The terminal settings to put back if a signal ends the program while a key
// is being read in raw mode; only touched by async-signal-safe code.
struct termios saved_terminal;
volatile sig_atomic_t terminal_is_raw = 0;

// The signals that end the program while it waits for a key: Ctrl-C and
// Ctrl-\ at the keyboard, kill, and a terminal that goes away.
constexpr int kEndingSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void restore_terminal_and_reraise(int signal_number) {
  if (terminal_is_raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// The terminal in raw mode for the time of one key read: no line editing, no
// echo, and a read returns as soon as one byte is there. A signal that ends
// the program meanwhile puts the terminal back first.
class RawMode {
 public:
  // False when standard input has no terminal settings to change.
  bool enter() {
    if (::tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return false;
    struct termios raw = saved_terminal;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    struct sigaction restoring {};
    restoring.sa_handler = restore_terminal_and_reraise;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &restoring, &earlier_actions_[i]);
    }
    terminal_is_raw = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    return true;
  }

  // Puts the terminal back as it was. What came in raw mode and was not read
  // is dropped first: typed in the same burst as the key, it belongs to that
  // key press, and it was never echoed, so it must not start the next line
  // unseen.
  void leave() {
    ::tcflush(STDIN_FILENO, TCIFLUSH);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_is_raw = 0;
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &earlier_actions_[i], nullptr);
    }
  }

 private:
  struct sigaction earlier_actions_[std::size(kEndingSignals)] = {};
};

// Waits up to `wait_ms` for a byte that is on its way; false when none comes.
bool read_byte_within(int wait_ms, unsigned char& byte) {
  struct pollfd waiting {
    STDIN_FILENO, POLLIN, 0
  };
  return ::poll(&waiting, 1, wait_ms) == 1 && ::read(STDIN_FILENO, &byte, 1) == 1;
}

// How long the bytes of one key press may lag behind its first byte: the
// rest of an escape sequence comes with no gap longer than the first wait,
// each continuation byte of a UTF-8 character within the second.
constexpr int kEscapeSequenceGapMs = 30;
constexpr int kContinuationWaitMs = 100;

// The number of continuation bytes that a UTF-8 lead byte announces.
int utf8_continuations(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 1;  // 110xxxxx
  if ((lead & 0xF0) == 0xE0) return 2;  // 1110xxxx
  if ((lead & 0xF8) == 0xF0) return 3;  // 11110xxx
  return 0;
}

// Reads the bytes of one key press in raw mode. Gives its first byte, or -1
// at the end of input.
int read_one_key() {
  unsigned char first = 0;
  ssize_t n;
  do {
    n = ::read(STDIN_FILENO, &first, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1) return -1;
  unsigned char rest;
  if (first == 27) {
    // An arrow or function key: the sequence ends when no more bytes come.
    while (read_byte_within(kEscapeSequenceGapMs, rest)) {
    }
  } else {
    // A UTF-8 character: as many bytes as its lead byte announces. One that
    // stays away, or does not continue the character, ends it.
    for (int left = utf8_continuations(first); left > 0; --left) {
      if (!read_byte_within(kContinuationWaitMs, rest) || (rest & 0xC0) != 0x80) break;
    }
  }
  return first;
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
    // The program is about to wait for the player: everything written so
    // far must be on the screen first. Lines typed ahead, already read in,
    // are taken without a flush each.
    flush();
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
  return lines_.read_line(max_length);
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
  int key = read_one_key();
  raw.leave();
  if (key < 0) {
    input_ended_ = true;
    return std::nullopt;
  }
  return static_cast<unsigned char>(key);
}

}  // namespace kadrune
