// The terminal while a read holds it in a mode of its own: raw for a single
// key, the line editor's mode for a line.
#pragma once

namespace kadrune {

// While a guard is entered, the signals that end the program (Ctrl-C, Ctrl-\,
// kill, a terminal that goes away) put the terminal back as the guard found
// it before the program ends. Ctrl-Z puts it back before the program stops,
// and when the program is continued the read's own mode is put back. A
// signal that the program was started with ignored stays ignored. One guard
// at a time.
class TerminalGuard {
 public:
  TerminalGuard() = default;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { leave(); }

  // Remembers the terminal's settings and takes the signals. False, with
  // nothing taken, when standard input has no terminal settings.
  bool enter();
  // The terminal's settings as they are now are the read's own mode, to be
  // put back when the program is continued after a stop.
  void keep_reading_mode();
  // Puts the settings back that enter() found.
  void restore_terminal();
  // Gives the signals back; the terminal is left as it is.
  void leave();
  // Whether the program was stopped and continued since enter() or the last
  // call: the screen may have been written over meanwhile.
  bool take_continued();

 private:
  bool entered_ = false;
};

}  // namespace kadrune
