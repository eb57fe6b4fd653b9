// The terminal while a read holds it in a mode of its own: raw for a single
// key, the line editor's mode for a line.
#pragma once

namespace kadrune {

// While a guard is entered, the signals that end the program (Ctrl-C, Ctrl-\,
// kill, a terminal that goes away) put the terminal back as the guard found
// it before the program ends (a Ctrl-C that is held as a request to quit
// does not end it). Ctrl-Z puts it back before the program stops,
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

  // From now on, for the rest of the run, Ctrl-C (SIGINT) is a request to
  // quit that the reads ask about: it is held as pending until answered. A
  // second one while one is pending ends the program at once, as Ctrl-C
  // does by default, with the terminal put back by a guard that is entered.
  // Nothing changes when the program was started with SIGINT ignored.
  static void hold_interrupts();
  // Whether a Ctrl-C waits for its question.
  static bool interrupt_pending();
  // The pending Ctrl-C is asked about now: it is no longer pending, and
  // another one still ends the program at once.
  static void asking_about_interrupt();
  // The question is answered: the next Ctrl-C is a request again.
  static void interrupt_answered();

 private:
  bool entered_ = false;
};

}  // namespace kadrune
