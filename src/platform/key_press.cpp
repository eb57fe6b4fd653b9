#include "platform/key_press.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/terminal_guard.h"

namespace kadrune {

namespace {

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

}  // namespace

int wait_for_input_or_interrupt() {
  sigset_t interrupt, outside;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt, &outside);
  sigset_t waiting = outside;
  sigdelset(&waiting, SIGINT);
  int result = -1;
  for (;;) {
    if (TerminalGuard::interrupt_pending()) {
      result = 0;
      break;
    }
    struct pollfd input {
      STDIN_FILENO, POLLIN, 0
    };
    int n = ::ppoll(&input, 1, nullptr, &waiting);
    if (n > 0) {
      result = 1;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  ::sigprocmask(SIG_SETMASK, &outside, nullptr);
  return result;
}

int read_key_press() {
  unsigned char first = 0;
  for (;;) {
    int waited = wait_for_input_or_interrupt();
    if (waited == 0) return KEY_INTERRUPTED;
    if (waited < 0) return KEY_END_OF_INPUT;
    ssize_t n = ::read(STDIN_FILENO, &first, 1);
    if (n == 1) break;
    if (n == 0 || errno != EINTR) return KEY_END_OF_INPUT;
  }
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

}  // namespace kadrune
