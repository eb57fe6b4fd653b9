#include "platform/terminal_guard.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace kadrune {

namespace {

// Touched by the signal handlers, so only async-signal-safe code uses them.
struct termios settings_found;
struct termios reading_settings;
volatile sig_atomic_t guarding = 0;
volatile sig_atomic_t reading_settings_kept = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t interrupts_held = 0;
volatile sig_atomic_t interrupt_waiting = 0;
volatile sig_atomic_t interrupt_asked = 0;

constexpr int kGuardedSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};
struct sigaction earlier_actions[std::size(kGuardedSignals)];
bool taken[std::size(kGuardedSignals)];

extern "C" void on_ending_signal(int signal_number) {
  if (guarding) ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_found);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Ctrl-C: a request to quit when interrupts are held and none is pending;
// otherwise the end, as for the other signals.
extern "C" void on_interrupt(int signal_number) {
  if (interrupts_held && !interrupt_waiting && !interrupt_asked) {
    interrupt_waiting = 1;
    return;
  }
  on_ending_signal(signal_number);
}

// Ctrl-Z: the terminal as it was, then the stop itself, here, with the
// default action; the program goes on from here when it is continued (at
// once, if its process group is orphaned and the stop is dropped).
extern "C" void on_stop_signal(int) {
  const int saved_errno = errno;
  if (guarding) ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_found);
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &stop, &ours);
  sigset_t just_stop, mask_before;
  sigemptyset(&just_stop);
  sigaddset(&just_stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &just_stop, &mask_before);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (guarding && reading_settings_kept) ::tcsetattr(STDIN_FILENO, TCSANOW, &reading_settings);
  errno = saved_errno;
}

// Continued after a stop, by the shell or by anyone: the read's mode again
// (the shell may have set its own), and the read is told.
extern "C" void on_continue_signal(int) {
  const int saved_errno = errno;
  if (guarding && reading_settings_kept) ::tcsetattr(STDIN_FILENO, TCSANOW, &reading_settings);
  continued = 1;
  errno = saved_errno;
}

void (*handler_for(int signal_number))(int) {
  if (signal_number == SIGTSTP) return on_stop_signal;
  if (signal_number == SIGCONT) return on_continue_signal;
  if (signal_number == SIGINT) return on_interrupt;
  return on_ending_signal;
}

}  // namespace

bool TerminalGuard::enter() {
  if (entered_) return true;
  if (::tcgetattr(STDIN_FILENO, &settings_found) != 0) return false;
  reading_settings_kept = 0;
  continued = 0;
  guarding = 1;
  for (std::size_t i = 0; i < std::size(kGuardedSignals); ++i) {
    ::sigaction(kGuardedSignals[i], nullptr, &earlier_actions[i]);
    taken[i] = earlier_actions[i].sa_handler != SIG_IGN;
    if (!taken[i]) continue;
    // No SA_RESTART: a read that a stop interrupts comes back, so that the
    // reader can draw its line again.
    struct sigaction action {};
    action.sa_handler = handler_for(kGuardedSignals[i]);
    sigemptyset(&action.sa_mask);
    ::sigaction(kGuardedSignals[i], &action, nullptr);
  }
  entered_ = true;
  return true;
}

void TerminalGuard::keep_reading_mode() {
  if (!entered_) return;
  reading_settings_kept = 0;
  if (::tcgetattr(STDIN_FILENO, &reading_settings) == 0) reading_settings_kept = 1;
}

void TerminalGuard::restore_terminal() {
  if (entered_) ::tcsetattr(STDIN_FILENO, TCSANOW, &settings_found);
}

void TerminalGuard::leave() {
  if (!entered_) return;
  guarding = 0;
  reading_settings_kept = 0;
  for (std::size_t i = 0; i < std::size(kGuardedSignals); ++i) {
    if (taken[i]) ::sigaction(kGuardedSignals[i], &earlier_actions[i], nullptr);
  }
  entered_ = false;
}

bool TerminalGuard::take_continued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void TerminalGuard::hold_interrupts() {
  struct sigaction earlier {};
  ::sigaction(SIGINT, nullptr, &earlier);
  if (earlier.sa_handler == SIG_IGN) return;
  interrupts_held = 1;
  // No SA_RESTART: a read waiting for the player comes back to ask.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
}

bool TerminalGuard::interrupt_pending() { return interrupt_waiting != 0; }

void TerminalGuard::asking_about_interrupt() {
  interrupt_asked = 1;
  interrupt_waiting = 0;
}

void TerminalGuard::interrupt_answered() { interrupt_asked = 0; }

}  // namespace kadrune
