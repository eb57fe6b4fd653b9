// The terminal console on a real pseudo-terminal: a key is read without echo
// and without Return, a line with the terminal's echo, an escape sequence or
// a UTF-8 character counts as one key, keys typed together at a pause are one
// key press, a signal at a pause puts the terminal back, Ctrl-Z stops and the
// read goes on, and the end of input ends the reads. On a terminal of a known
// type, lines go through the line editor. Piped input gives one byte per
// key.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/line_editor.h"
#include "platform/quit_question.h"
#include "support/run_program.h"

namespace {

// How the probe runs on its terminal: alone, or as a job that a shell
// started, in a process group of its own in the foreground, so that Ctrl-Z
// can stop it.
enum class Run { Alone, AsAJob };

class PseudoTerminal {
 public:
  // Runs the probe with a plan of reads (see terminal_probe.cpp), on a
  // terminal of the given type; with none, TERM is unset and lines are read
  // with the terminal's own echo and editing.
  explicit PseudoTerminal(const char* plan = "klkl", const char* terminal_type = nullptr,
                          Run run = Run::Alone) {
    int slave = -1;
    if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0) return;
    child_ = ::fork();
    if (child_ == 0) {
      if (terminal_type != nullptr) {
        ::setenv("TERM", terminal_type, 1);
      } else {
        ::unsetenv("TERM");
      }
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(slave, 2);
      ::close(master_);
      struct rlimit no_core {
        0, 0
      };
      ::setrlimit(RLIMIT_CORE, &no_core);  // Ctrl-\ must not leave a core file
      if (run == Run::AsAJob) {
        // The shell's part: the job in the foreground, waited for to its end.
        pid_t job = ::fork();
        if (job != 0) {
          ::setpgid(job, job);
          int status = 0;
          while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
          }
          ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
        }
        ::setpgid(0, 0);
        ::signal(SIGTTOU, SIG_IGN);
        ::tcsetpgrp(0, ::getpid());
        ::signal(SIGTTOU, SIG_DFL);
      }
      ::execl(KADRUNE_TERMINAL_PROBE, KADRUNE_TERMINAL_PROBE, plan, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(slave);
  }
  ~PseudoTerminal() {
    if (child_ > 0) {
      pid_t job = foreground_job();
      if (job > 0 && job != child_) ::kill(-job, SIGKILL);
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  // The process group in the foreground on the terminal.
  pid_t foreground_job() const { return ::tcgetpgrp(master_); }
  // Waits until the probe, run as a job, is stopped.
  bool wait_until_stopped() {
    const std::string stat_file = "/proc/" + std::to_string(foreground_job()) + "/stat";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream in(stat_file);
      std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::size_t name_end = stat.rfind(')');
      if (name_end != std::string::npos && stat.compare(name_end, 3, ") T") == 0) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Waits for the probe to end; its exit code, or -1 when a signal ended it.
  int exit_code() {
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) return -1;
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Waits for the probe to end and tells whether a signal ended it.
  bool ended_by_signal() {
    int status = 0;
    if (::waitpid(child_, &status, 0) != child_) return false;
    child_ = -1;
    return WIFSIGNALED(status);
  }
  void send_signal(int signal_number) { ::kill(child_, signal_number); }
  // Whether the terminal echoes and edits lines, as the shell expects.
  bool is_cooked() const {
    struct termios settings;
    return ::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ECHO) != 0 &&
           (settings.c_lflag & ICANON) != 0;
  }
  bool ok() const { return master_ >= 0 && child_ > 0; }
  bool has_terminal() const { return master_ >= 0; }

  // Waits until the program has put the terminal in raw mode to read a key,
  // or the line editor has put it in its own mode (no echo by the terminal,
  // no line editing): what is typed before that is echoed by the terminal,
  // as type-ahead is.
  bool wait_for_raw_mode() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      struct termios settings;
      if (::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & (ECHO | ICANON)) == 0) {
        return true;
      }
      ::usleep(1000);
    }
    return false;
  }

  // Types bytes however many, from another thread while this one reads
  // what the terminal shows: a long paste fills the terminal's buffers.
  std::thread paste(std::string bytes) {
    return std::thread([this, bytes = std::move(bytes)] {
      for (std::string_view left = bytes; !left.empty();) {
        ssize_t n = ::write(master_, left.data(), left.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        left.remove_prefix(static_cast<std::size_t>(n));
      }
    });
  }

  void type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Everything the terminal shows until `until` has appeared (or 5 seconds).
  std::string read_until(const std::string& until) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (seen_.find(until) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      struct pollfd waiting {
        master_, POLLIN, 0
      };
      if (::poll(&waiting, 1, 100) != 1) continue;
      char buffer[256];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t end = seen_.find(until);
    if (end == std::string::npos) return seen_;
    std::string shown = seen_.substr(0, end + until.size());
    seen_.erase(0, end + until.size());
    return shown;
  }

 private:
  int master_ = -1;
  pid_t child_ = -1;
  std::string seen_;
};

TEST(TerminalConsole, KeysLinesAndTheEndOfInput) {
  PseudoTerminal terminal;
  if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  ASSERT_TRUE(terminal.ok());
  // The key comes without Return and is not echoed.
  ASSERT_TRUE(terminal.wait_for_raw_mode());
  terminal.type("k");
  EXPECT_EQ(terminal.read_until("key 107\r\n"), "key 107\r\n");
  // The line is echoed by the terminal, as typed.
  terminal.type("hello\n");
  EXPECT_EQ(terminal.read_until("line [hello]\r\n"), "hello\r\nline [hello]\r\n");
  // An arrow key sends ESC [ A: one key press, nothing of it left over.
  ASSERT_TRUE(terminal.wait_for_raw_mode());
  terminal.type("\x1b[A");
  EXPECT_EQ(terminal.read_until("key 27\r\n"), "key 27\r\n");
  terminal.type("x\n");
  EXPECT_EQ(terminal.read_until("line [x]\r\n"), "x\r\nline [x]\r\n");
  EXPECT_EQ(terminal.read_until("end\r\n"), "end\r\n");
}

TEST(TerminalConsole, EndOfInputAtALine) {
  PseudoTerminal terminal;
  if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
  ASSERT_TRUE(terminal.ok());
  ASSERT_TRUE(terminal.wait_for_raw_mode());
  terminal.type("q");
  EXPECT_EQ(terminal.read_until("key 113\r\n"), "key 113\r\n");
  terminal.type("\x04");  // Ctrl-D at the start of a line: the end of input
  EXPECT_EQ(terminal.read_until("end\r\n"), "end\r\n");
}

// A key that sends a UTF-8 character answers one pause, also when its bytes
// come in pieces; a lead byte whose continuation never comes does not hang.
TEST(TerminalConsole, AUtf8CharacterIsOneKey) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;  // typed with a short wait in between
    int key;
  };
  const Case cases[] = {
      {"two bytes", {"\xC3\xA9"}, 0xC3},
      {"three bytes", {"\xE2\x82\xAC"}, 0xE2},
      {"four bytes", {"\xF0\x9F\x98\x80"}, 0xF0},
      {"three bytes in two pieces", {"\xE2", "\x82\xAC"}, 0xE2},
      {"a lead byte alone", {"\xC3"}, 0xC3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal("kk");
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    for (const std::string& piece : c.pieces) {
      terminal.type(piece);
      ::usleep(10000);
    }
    const std::string first = "key " + std::to_string(c.key) + "\r\n";
    EXPECT_EQ(terminal.read_until(first), first);
    // The second pause waits for a key of its own.
    if (!terminal.wait_for_raw_mode()) {
      ADD_FAILURE() << "the second pause went by without a key: " << terminal.read_until("end\r\n");
      continue;
    }
    terminal.type("x");
    EXPECT_EQ(terminal.read_until("key 120\r\n"), "key 120\r\n");
    EXPECT_EQ(terminal.read_until("end\r\n"), "end\r\n");
  }
}

// What is typed in the same burst as the key that ends a pause goes with that
// key: it was not echoed, so it must not start the next line.
TEST(TerminalConsole, KeysTypedTogetherAtAPauseAreOneKeyPress) {
  struct Case {
    const char* burst;
    int key;
  };
  const Case cases[] = {
      {"ab", 'a'},
      {"y\n", 'y'},
      {"\xC3\xA9z", 0xC3},
      {"\x1b[Ab", 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.burst);
    PseudoTerminal terminal("kl");
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    terminal.type(c.burst);
    const std::string key = "key " + std::to_string(c.key) + "\r\n";
    EXPECT_EQ(terminal.read_until(key), key);
    terminal.type("LOOK\n");
    EXPECT_EQ(terminal.read_until("line [LOOK]\r\n"), "LOOK\r\nline [LOOK]\r\n");
  }
}

// A signal that ends the program at a pause, or while the line editor reads
// a line, leaves the terminal as it found it: with echo and line editing. A
// first Ctrl-C asks (see below); a second one ends the program at once.
TEST(TerminalConsole, ASignalAtAPauseRestoresTheTerminal) {
  struct Case {
    const char* name;
    bool asked;         // Ctrl-C first, and the signal at its question
    const char* typed;  // a key that raises the signal, or none
    int signal_number;  // sent by another process, or 0
  };
  const Case cases[] = {
      {"Ctrl-C twice", true, "\x03", 0},  {"Ctrl-\\", false, "\x1c", 0},
      {"kill", false, nullptr, SIGTERM}, {"hangup", false, nullptr, SIGHUP},
      {"kill at the question", true, nullptr, SIGTERM},
  };
  struct Read {
    const char* plan;
    const char* terminal_type;
  };
  std::vector<Read> reads = {{"k", nullptr}};
  if (kadrune::LineEditor::in_this_build()) reads.push_back({"c", "xterm"});
  for (const Read& read : reads) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at plan " + read.plan);
      PseudoTerminal terminal(read.plan, read.terminal_type);
      if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
      ASSERT_TRUE(terminal.ok());
      ASSERT_TRUE(terminal.wait_for_raw_mode());
      if (c.asked) {
        terminal.type("\x03");
        terminal.read_until(kadrune::QUIT_QUESTION);
        ASSERT_TRUE(terminal.wait_for_raw_mode());
      }
      if (c.typed != nullptr) terminal.type(c.typed);
      if (c.signal_number != 0) terminal.send_signal(c.signal_number);
      EXPECT_TRUE(terminal.ended_by_signal());
      EXPECT_TRUE(terminal.is_cooked());
    }
  }
}

// Ctrl-C at a terminal asks whether to quit, wherever the game waits: at a
// pause, at the prompt in the line editor, at a question read with the
// terminal's own echo. No puts the line back below the question (the editor's
// with what was typed; the terminal has dropped its own), and the read goes
// on; yes is the end of input, and the program ends with 130.
TEST(TerminalConsole, CtrlCAsksFirst) {
  struct Case {
    const char* name;
    const char* plan;
    const char* terminal_type;
    const char* before;  // typed before Ctrl-C
    const char* answer;
    const char* after;  // typed after a no
    std::string shown;  // from the Ctrl-C on
    int exit_code;
  };
  const std::string question = std::string("\r\n") + kadrune::QUIT_QUESTION;
  std::vector<Case> cases = {
      {"a pause, no", "k", nullptr, "", "n", "x", question + "n\r\nkey 120\r\nend\r\n", 0},
      {"a pause, yes", "k", nullptr, "", "y", "", question + "yend\r\n", 130},
      {"a question, no", "a", nullptr, "ye", "N", "yes\r",
       "^C" + question + "N\r\nSure? yes\r\nanswer [yes]\r\nend\r\n", 0},
      {"a question, yes", "a", nullptr, "", "Y", "", "^C" + question + "Yend\r\n", 130},
  };
  if (kadrune::LineEditor::in_this_build()) {
    cases.push_back({"the editor, no", "c", "xterm", "ab", "n", "c\r",
                     question + "n\r\n>abc\r\n\x1b[0mcommand [abc]\r\nend\r\n", 0});
    cases.push_back({"the editor, yes", "c", "xterm", "ab", "y", "", question + "yend\r\n", 130});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal(c.plan, c.terminal_type);
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    if (*c.plan == 'a') {
      terminal.read_until("Sure? ");
      if (c.terminal_type != nullptr) {
        ASSERT_TRUE(terminal.wait_for_raw_mode());
      }
    } else {
      ASSERT_TRUE(terminal.wait_for_raw_mode());
    }
    terminal.type(c.before);
    terminal.read_until(c.before);
    terminal.type("\x03");
    std::string shown = terminal.read_until(kadrune::QUIT_QUESTION);
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    terminal.type(c.answer);
    if (*c.after != '\0') {
      // The read goes on: with the terminal's echo once the line is back,
      // else once the terminal is read a key at a time again.
      const bool echoed = *c.plan == 'a' && c.terminal_type == nullptr;
      shown += terminal.read_until(echoed ? "Sure? " : c.answer);
      if (!echoed) {
        ASSERT_TRUE(terminal.wait_for_raw_mode());
      }
      terminal.type(c.after);
    }
    shown += terminal.read_until("end\r\n");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(terminal.exit_code(), c.exit_code);
    EXPECT_TRUE(terminal.is_cooked());
  }
}

// Ctrl-Z at a pause or in the line editor stops the program with the
// terminal as it was; continued, the read goes on in its own mode, and the
// line editor draws its line again with what was typed so far.
TEST(TerminalConsole, CtrlZStopsWithTheTerminalAsItWasAndTheReadGoesOn) {
  struct Case {
    const char* plan;
    const char* terminal_type;
    const char* before;  // typed before Ctrl-Z
    const char* after;   // typed once the read goes on
    const char* result;  // what the probe then tells
  };
  std::vector<Case> cases = {{"k", nullptr, "", "x", "key 120\r\n"}};
  if (kadrune::LineEditor::in_this_build()) {
    cases.push_back({"c", "xterm", "ab", "c\r", "command [abc]\r\n"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    PseudoTerminal terminal(c.plan, c.terminal_type, Run::AsAJob);
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    terminal.type(c.before);
    terminal.read_until(c.before);
    terminal.type("\x1a");
    ASSERT_TRUE(terminal.wait_until_stopped());
    EXPECT_TRUE(terminal.is_cooked());
    ::kill(-terminal.foreground_job(), SIGCONT);
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    if (*c.before != '\0') {
      // Drawn again: the prompt, then the typing; the terminal keeps the
      // colours, and the display strings are not written again.
      const std::string drawn = std::string(">") + c.before;
      EXPECT_EQ(terminal.read_until(drawn), drawn);
    }
    terminal.type(c.after);
    std::string shown = terminal.read_until(c.result);
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), std::strlen(c.result))), c.result)
        << shown;
  }
}

// The prompt, its display strings and the echo of plain typing are the same
// bytes with the line editor as with the terminal's own echo, and so is
// Ctrl-D on an empty line, the end of input.
TEST(LineEditor, PlainTypingShowsWhatTheTerminalsEchoShowed) {
  const std::string prompt = "\x1b[33m\r\n>\x1b[32m";
  const std::string expected = prompt +
                               "look\r\n\x1b[0mcommand [look]\r\nSure? yes\r\nanswer [yes]\r\n" +
                               prompt + "end\r\n";
  std::vector<const char*> terminal_types = {nullptr};
  if (kadrune::LineEditor::in_this_build()) terminal_types.push_back("xterm");
  for (const char* terminal_type : terminal_types) {
    SCOPED_TRACE(terminal_type != nullptr ? terminal_type : "no TERM");
    PseudoTerminal terminal("cac", terminal_type);
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    std::string shown;
    const std::pair<std::string, std::string> steps[] = {
        {prompt, "look\r"}, {"Sure? ", "yes\r"}, {prompt, "\x04"}, {"end\r\n", ""}};
    for (const auto& [shown_first, typed] : steps) {
      shown += terminal.read_until(shown_first);
      if (typed.empty()) break;
      if (terminal_type != nullptr) {
        ASSERT_TRUE(terminal.wait_for_raw_mode());
      }
      terminal.type(typed);
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(terminal.exit_code(), 0);
  }
}

// The display strings around the prompt are written where the game writes
// them and nowhere else: not when the editor draws the line anew, as it does
// for Home, a line brought back or a line that is cleared.
TEST(LineEditor, DisplayStringsAreWrittenOnlyWhereTheGameWritesThem) {
  if (!kadrune::LineEditor::in_this_build()) GTEST_SKIP() << "this build has no line editing";
  struct Case {
    const char* name;
    std::vector<std::string> typed;  // one line for each read
    std::string last_read;
  };
  const Case cases[] = {
      {"Home", {"ook\x1b[Hl\r"}, "look"},
      {"Ctrl-A and Ctrl-E", {"ook\x01l\x05!\r"}, "look!"},
      {"a line brought back", {"look\r", "\x1b[A\x1b[A\x01X\r"}, "Xlook"},
      {"a line cleared", {"look\x15\x15take\r"}, "take"},
      {"a line longer than the screen is wide", {std::string(150, 'w') + "\x01\r"}, std::string(150, 'w')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal("cc", "xterm");
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    std::string shown;
    for (const std::string& typed : c.typed) {
      ASSERT_TRUE(terminal.wait_for_raw_mode());
      terminal.type(typed);
      shown = terminal.read_until("]\r\n");
      // Once before the prompt, once after it, once after the line.
      for (const char* display : {"\x1b[33m", "\x1b[32m", "\x1b[0m"}) {
        std::size_t count = 0;
        for (std::size_t at = shown.find(display); at != std::string::npos;
             at = shown.find(display, at + 1)) {
          ++count;
        }
        EXPECT_EQ(count, 1u) << display + 1 << " in " << shown;
      }
    }
    const std::string last = "command [" + c.last_read.substr(0, 79) + "]\r\n";
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), last.size())), last);
  }
}

// A line longer than the editor holds, pasted, say: the rest up to its line
// end is dropped, and that is told once; what comes after the line end is
// read next, by the editor or at a pause.
TEST(LineEditor, ALongLineIsCutAtItsBound) {
  if (!kadrune::LineEditor::in_this_build()) GTEST_SKIP() << "this build has no line editing";
  const std::size_t bound = kadrune::LineEditor::MAX_LINE_CHARACTERS;
  const std::string note = "the rest of it was left out";
  struct Case {
    const char* name;
    const char* plan;
    std::string pasted;
    std::string after;  // what the probe tells next
    bool cut;
  };
  const std::string x79(79, 'x');
  const Case cases[] = {
      {"a megabyte", "cc", std::string(1 << 20, 'x') + "\rlook\r", "command [look]\r\n", true},
      {"then a pause", "ck", std::string(3000, 'x') + "\rz", "key 122\r\n", true},
      {"a line as long as the bound", "cc", std::string(bound, 'x') + "\rlook\r",
       "command [look]\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal(c.plan, "xterm");
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    ASSERT_TRUE(terminal.wait_for_raw_mode());
    std::thread typing = terminal.paste(c.pasted);
    std::string shown = terminal.read_until("command [" + x79 + "]\r\n");
    shown += terminal.read_until(c.after);
    typing.join();
    EXPECT_EQ(shown.substr(shown.size() - std::min(shown.size(), c.after.size())), c.after);
    std::size_t notes = 0;
    for (std::size_t at = shown.find(note); at != std::string::npos; at = shown.find(note, at + 1)) {
      ++notes;
    }
    EXPECT_EQ(notes, c.cut ? 1u : 0u) << shown.substr(0, 300);
  }
}

// The keys of the line editor, each case on a fresh terminal: what is typed
// for each read of the plan, once the read has begun, and what the probe
// read.
TEST(LineEditor, KeysAndHistory) {
  if (!kadrune::LineEditor::in_this_build()) GTEST_SKIP() << "this build has no line editing";
  struct Case {
    const char* name;
    const char* plan;
    std::vector<std::string> typed;
    std::vector<std::string> read;
  };
  const std::string left = "\x1b[D", right = "\x1b[C", up = "\x1b[A", down = "\x1b[B";
  const Case cases[] = {
      {"Up brings back the last command", "cc", {"look\r", up + "\r"}, {"look", "look"}},
      {"Left and Right move in it",
       "cc",
       {"look\r", up + left + left + "X" + right + "Y\r"},
       {"look", "loXoYk"}},
      {"Up and Down walk the history",
       "ccc",
       {"one\r", "two\r", up + up + down + "\r"},
       {"one", "two", "two"}},
      {"answers stay out of the history",
       "cac",
       {"one\r", "yes\r", up + "\r"},
       {"one", "yes", "one"}},
      {"Home and End", "c", {"ook\x1b[Hl\x1b[F!\r"}, {"look!"}},
      {"Home and End of other terminals",
       "cc",
       {"ook\x1bOHl\x1bOF!\r", "ook\x1b[1~l\x1b[4~!\r"},
       {"look!", "look!"}},
      {"Ctrl-A and Ctrl-E", "c", {"ook\x01l\x05!\r"}, {"look!"}},
      {"Ctrl-K cuts to the end", "c", {"abcdef" + left + left + left + "\x0b\r"}, {"abc"}},
      {"Ctrl-U cuts to the start", "c", {"abcdef" + left + left + left + "\x15\r"}, {"def"}},
      {"Ctrl-W cuts the word before", "c", {"take red lamp\x17\r"}, {"take red "}},
      {"Ctrl-Y puts back what was cut", "c", {"take lamp\x17\x01\x19 \r"}, {"lamp take "}},
      {"Backspace", "c", {"lookk\x7f\r"}, {"look"}},
      {"Ctrl-D and Delete in a line take the character under the cursor",
       "cc",
       {"abc" + left + left + "\x04\r", "abc" + left + "\x1b[3~\x1b[3~\r"},
       {"ac", "ab"}},
      {"a command keeps 79 characters, an answer 29",
       "ca",
       {std::string(100, 'x') + "\r", std::string(40, 'y') + "\r"},
       {std::string(79, 'x'), std::string(29, 'y')}},
      {"UTF-8 letters are typed and brought back as they are",
       "cc",
       {"caf\xC3\xA9 \xC3\xA4\r", up + "\r"},
       {"caf\xC3\xA9 \xC3\xA4", "caf\xC3\xA9 \xC3\xA4"}},
      {"a byte that is not UTF-8 is a character of its own, shown as such",
       "ccc",
       {"get \xE9lamp\r", "\x80" "a\xC3\xC3\xA9\r", "\xF0\x9F\x98x\xFF\r"},
       {"get \uFFFDlamp", "\uFFFDa\uFFFD\xC3\xA9", "\uFFFDx\uFFFD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PseudoTerminal terminal(c.plan, "xterm");
    if (!terminal.has_terminal()) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_TRUE(terminal.ok());
    std::vector<std::string> read;
    for (const std::string& typed : c.typed) {
      if (!terminal.wait_for_raw_mode()) break;
      terminal.type(typed);
      // What the probe tells ends with the line it read between brackets.
      std::string shown = terminal.read_until("]\r\n");
      std::size_t open = shown.rfind(" [");
      read.push_back(open == std::string::npos || shown.size() < open + 5
                         ? "(no line: " + shown + ")"
                         : shown.substr(open + 2, shown.size() - open - 5));
    }
    EXPECT_EQ(read, c.read);
  }
}

// Input that is not a terminal is read as it comes: one byte per key, and
// nothing after a key is dropped.
TEST(TerminalConsole, PipedInputIsOneBytePerKey) {
  kadrune::testing::ProgramSetup setup;
  setup.arguments = {"kkkl"};
  setup.input = "\xC3\xA9\x1b[A\n";
  kadrune::testing::ProgramRun run = kadrune::testing::run_program(KADRUNE_TERMINAL_PROBE, setup);
  EXPECT_EQ(run.out, "key 195\nkey 169\nkey 27\nline [[A]\nend\n");
  EXPECT_EQ(run.exit_code, 0);
}

}  // namespace
