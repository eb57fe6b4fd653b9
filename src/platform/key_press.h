// One key press at a terminal that is read a key at a time without echo (in
// raw mode, or in the line editor's mode), and the wait for it, which a
// Ctrl-C held as a request to quit cuts short.
#pragma once

namespace kadrune {

inline constexpr int KEY_END_OF_INPUT = -1;
inline constexpr int KEY_INTERRUPTED = -2;

// Waits until standard input has bytes, or a Ctrl-C is pending (see
// TerminalGuard::hold_interrupts): SIGINT is let in only while it waits, so
// that one that comes just before the wait is not missed. 1 when there is
// input, 0 for a Ctrl-C, -1 when the wait fails.
int wait_for_input_or_interrupt();

// Reads the bytes of one key press: an escape sequence (an arrow or function
// key) or a UTF-8 character counts once. Gives its first byte;
// KEY_END_OF_INPUT at the end of input, KEY_INTERRUPTED for a Ctrl-C pending
// before a key came.
int read_key_press();

}  // namespace kadrune
