#include "platform/quit_question.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "platform/key_press.h"
#include "platform/terminal_guard.h"

namespace kadrune {

namespace {

void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

bool ask_whether_to_quit() {
  TerminalGuard::asking_about_interrupt();
  // A new line as the terminal makes it: a line feed alone where it puts a
  // carriage return before each.
  struct termios output;
  const bool adds_return = ::tcgetattr(STDOUT_FILENO, &output) == 0 &&
                           (output.c_oflag & OPOST) != 0 && (output.c_oflag & ONLCR) != 0;
  const std::string new_line = adds_return ? "\n" : "\r\n";
  write_all(new_line + QUIT_QUESTION);
  const int key = read_key_press();
  // The rest of a burst typed with the answer belongs to it.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  const bool yes = key == KEY_END_OF_INPUT || key == 'y' || key == 'Y';
  std::string shown;
  if (key >= 0x20 && key < 0x7F) shown.push_back(static_cast<char>(key));
  if (!yes) shown += new_line;
  write_all(shown);
  TerminalGuard::interrupt_answered();
  return yes;
}

}  // namespace kadrune
