#include "platform/line_editor.h"

#if KADRUNE_LINE_EDITING
#include <histedit.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <utility>

#include "platform/quit_question.h"
#include "platform/terminal_guard.h"
#endif

namespace kadrune {

#if KADRUNE_LINE_EDITING

namespace {

void write_all(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a failing output loses the text, not the game
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// How typed bytes are read as characters. A terminal is UTF-8 as a rule, also
// where the environment names no locale, and in the C locale the editor
// would drop every byte above 127; so the C locale gives way to C.UTF-8.
locale_t typing_locale() {
  locale_t named = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (named != nullptr && std::strcmp(::nl_langinfo_l(CODESET, named), "ANSI_X3.4-1968") != 0) {
    return named;
  }
  if (named != nullptr) ::freelocale(named);
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 != nullptr) return utf8;
  return ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));
}

// The typing locale for as long as the object lives.
class TypingLocale {
 public:
  explicit TypingLocale(locale_t typing)
      : before_(typing != nullptr ? ::uselocale(typing) : nullptr) {}
  ~TypingLocale() {
    if (before_ != nullptr) ::uselocale(before_);
  }
  TypingLocale(const TypingLocale&) = delete;
  TypingLocale& operator=(const TypingLocale&) = delete;

 private:
  locale_t before_;
};

}  // namespace

struct LineEditor::State {
  EditLine* editor = nullptr;
  History* history = nullptr;
  FILE* screen = nullptr;  // what libedit writes, on its way to standard output
  locale_t typing = nullptr;
  TerminalGuard guard;
  const PromptLine* prompt = nullptr;
  bool reading_mode_kept = false;
  std::mbstate_t decoding{};
  // Bytes read from the terminal and not yet taken as characters.
  std::string unread;
  // Whether the line is full, and what comes up to its line end dropped;
  // whether anything was.
  bool dropping = false;
  bool cut = false;
  // Whether the player quit at a Ctrl-C.
  bool quit = false;
  // What a byte that is no character of the typing locale becomes.
  wchar_t replacement = L'?';
  // While libedit draws the prompt from the start of the line: how many of
  // its characters it has drawn. None while it draws the typed text.
  std::optional<std::size_t> drawn;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    if (editor != nullptr) ::el_end(editor);
    if (history != nullptr) ::history_end(history);
    if (screen != nullptr) std::fclose(screen);
    if (typing != nullptr) ::freelocale(typing);
  }

  // libedit knows the prompt by its visible characters only. The first time
  // it draws them, the display strings go in among them, so that the prompt
  // line is exactly as the game wrote it; anything else libedit writes in
  // the middle of the prompt (a cursor move, say) comes after the rest of
  // the prompt's display strings. Whenever libedit draws the line anew, it
  // draws the visible characters alone: the terminal keeps the colours that
  // are set, and display strings written again could show on the screen.
  void write_screen(std::string_view bytes) {
    std::string out;
    for (char byte : bytes) {
      if (drawn) {
        if (*drawn < prompt->text.size() && byte == prompt->text[*drawn]) {
          out += prompt->display[*drawn];
          out += byte;
          if (++*drawn == prompt->text.size()) finish_prompt(out);
          continue;
        }
        finish_prompt(out);
      }
      out += byte;
    }
    write_all(out);
  }
  // The prompt as libedit draws it first.
  void start_prompt(std::string& out) {
    drawn = 0;
    if (prompt->text.empty()) finish_prompt(out);
  }
  void finish_prompt(std::string& out) {
    for (std::size_t i = *drawn; i < prompt->display.size(); ++i) out += prompt->display[i];
    drawn.reset();
  }

  // After a stop the line is drawn anew where the cursor is now, at the
  // start of a line below what the shell wrote.
  void draw_again() { ::el_set(editor, EL_REFRESH); }

  // After the terminal's size changed, the line is drawn anew where it
  // stands. The terminal has wrapped it again to its new width, as most do,
  // and kept the cursor after the same character: so many rows up from the
  // cursor the line begins. A terminal that cannot move the cursor up or
  // clear to the end of the screen gets the line drawn on a new line.
  void draw_after_resize() {
    const LineInfoW* line = ::el_wline(editor);
    std::size_t column = prompt->text.size();
    for (const wchar_t* c = line->buffer; c < line->cursor; ++c) column += shown_width(*c, column);
    ::el_resize(editor);
    int width = 0;
    char* up = nullptr;
    char* clear = nullptr;
    ::el_get(editor, EL_GETTC, "co", &width, static_cast<void*>(nullptr));
    ::el_get(editor, EL_GETTC, "up", &up, static_cast<void*>(nullptr));
    ::el_get(editor, EL_GETTC, "cd", &clear, static_cast<void*>(nullptr));
    const std::string move_up = without_padding(up), clear_below = without_padding(clear);
    std::string out = "\r";
    if (width > 0 && !move_up.empty() && !clear_below.empty()) {
      for (std::size_t row = column / static_cast<std::size_t>(width); row > 0; --row) {
        out += move_up;
      }
      out += clear_below;
    } else {
      out += "\n";
    }
    write_all(out);
    ::el_set(editor, EL_REFRESH);
  }

  // Ctrl-C: the question goes below the line, the cursor first down to its
  // last row; when the answer is no, the line is drawn again below the question.
  bool ask_whether_to_quit() {
    const LineInfoW* line = ::el_wline(editor);
    std::size_t column = prompt->text.size(), cursor_column = column;
    for (const wchar_t* c = line->buffer; c < line->lastchar; ++c) {
      if (c == line->cursor) cursor_column = column;
      column += shown_width(*c, column);
    }
    if (line->cursor == line->lastchar) cursor_column = column;
    int width = 0;
    ::el_get(editor, EL_GETTC, "co", &width, static_cast<void*>(nullptr));
    if (width > 0) {
      const auto columns = static_cast<std::size_t>(width);
      write_all(std::string(column / columns - cursor_column / columns, '\n'));
    }
    if (kadrune::ask_whether_to_quit()) {
      quit = true;
      return true;
    }
    ::el_set(editor, EL_REFRESH);
    return false;
  }

  // The columns that libedit shows a character of the line in, at a column:
  // a control character as ^X, a tab up to the next tab stop, a character
  // that cannot be shown as its code.
  static std::size_t shown_width(wchar_t c, std::size_t column) {
    if (c == L'\t') return 8 - column % 8;
    if (c < 0x20 || c == 0x7F) return 2;
    const int width = std::iswprint(static_cast<wint_t>(c)) ? ::wcwidth(c) : -1;
    if (width >= 0) return static_cast<std::size_t>(width);
    return c > 0xFFFF ? 8 : 7;
  }

  // A terminal capability as it is written: its padding ("$<5>") left out.
  static std::string without_padding(const char* capability) {
    std::string bytes = capability != nullptr ? capability : "";
    for (std::size_t at; (at = bytes.find("$<")) != std::string::npos;) {
      const std::size_t end = bytes.find('>', at);
      bytes.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    return bytes;
  }
};

namespace {

LineEditor::State& state_of(EditLine* editor) {
  void* state = nullptr;
  ::el_get(editor, EL_CLIENTDATA, &state);
  return *static_cast<LineEditor::State*>(state);
}

ssize_t write_to_screen(void* state, const char* bytes, std::size_t size) {
  static_cast<LineEditor::State*>(state)->write_screen(std::string_view(bytes, size));
  return static_cast<ssize_t>(size);
}

char* prompt_text(EditLine* editor) {
  return const_cast<char*>(state_of(editor).prompt->text.c_str());
}

// Set when the terminal's size changes while a line is read.
volatile sig_atomic_t resized = 0;

extern "C" void on_resize(int) { resized = 1; }

// Waits for standard input, with the stop, continue, resize and interrupt
// signals let in only while it waits, so that a program continued after a
// stop, or on a terminal of a new size, draws its line again before it waits
// on, and a Ctrl-C is asked about, whenever the signal came. False on a
// failed wait, and when the player quits at a Ctrl-C.
bool wait_for_input(LineEditor::State& state) {
  sigset_t drawing_signals, outside;
  sigemptyset(&drawing_signals);
  for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH, SIGINT}) {
    sigaddset(&drawing_signals, signal_number);
  }
  for (;;) {
    ::sigprocmask(SIG_BLOCK, &drawing_signals, &outside);
    sigset_t waiting = outside;
    for (int signal_number : {SIGTSTP, SIGCONT, SIGWINCH, SIGINT}) {
      sigdelset(&waiting, signal_number);
    }
    int ready = -1;
    for (;;) {
      if (state.guard.take_continued()) state.draw_again();
      if (resized) {
        resized = 0;
        state.draw_after_resize();
      }
      if (TerminalGuard::interrupt_pending()) {
        ready = 0;
        break;
      }
      struct pollfd input {
        STDIN_FILENO, POLLIN, 0
      };
      int n = ::ppoll(&input, 1, nullptr, &waiting);
      if (n > 0) {
        ready = 1;
        break;
      }
      if (n < 0 && errno != EINTR) break;
    }
    ::sigprocmask(SIG_SETMASK, &outside, nullptr);
    // Asked with the signals let in: a second Ctrl-C ends the program.
    if (ready != 0) return ready > 0;
    if (state.ask_whether_to_quit()) return false;
  }
}

// The next byte typed: one read before and not yet taken, or one read now,
// alone, so that nothing after the line is taken from the terminal. 1 for a
// byte, 0 at the end of input, -1 on a failed read.
int next_byte(LineEditor::State& state, unsigned char& byte) {
  if (!state.unread.empty()) {
    byte = static_cast<unsigned char>(state.unread.front());
    state.unread.erase(0, 1);
    return 1;
  }
  for (;;) {
    if (!wait_for_input(state)) return -1;
    ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    return n < 0 ? -1 : static_cast<int>(n);
  }
}

// The line is full: what comes up to its line end is dropped, read in
// blocks, since a paste may be long. What comes after the line end is kept
// for what reads next. 1 when the line end is next, 0 at the end of input,
// -1 on a failed read.
int drop_to_line_end(LineEditor::State& state) {
  for (;;) {
    const std::size_t end = state.unread.find_first_of("\r\n");
    if (end != std::string::npos) {
      if (end > 0) state.cut = true;
      state.unread.erase(0, end);
      state.decoding = std::mbstate_t{};
      return 1;
    }
    if (!state.unread.empty()) state.cut = true;
    state.unread.clear();
    if (!wait_for_input(state)) return -1;
    char block[4096];
    ssize_t n = ::read(STDIN_FILENO, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? -1 : 0;
    state.unread.assign(block, static_cast<std::size_t>(n));
  }
}

// One character from standard input. Bytes that are no character of the
// typing locale (a lone byte above 127 at a UTF-8 terminal, or a sequence
// that breaks off) are one character of their own, shown and kept as the
// replacement character; the byte that broke a sequence off is read afresh.
// 1 for a character, 0 at the end of input, -1 on a failed read.
int read_character(EditLine* editor, wchar_t* character) {
  LineEditor::State& state = state_of(editor);
  if (!state.reading_mode_kept) {
    state.guard.keep_reading_mode();  // libedit has set its mode by now
    state.reading_mode_kept = true;
  }
  const LineInfoW* line = ::el_wline(editor);
  if (static_cast<std::size_t>(line->lastchar - line->buffer) >= LineEditor::MAX_LINE_CHARACTERS) {
    int dropped = drop_to_line_end(state);
    if (dropped <= 0) return dropped;
  }
  bool in_sequence = false;
  for (;;) {
    unsigned char byte = 0;
    int got = next_byte(state, byte);
    if (got <= 0) return got;
    wchar_t decoded = 0;
    std::size_t used =
        std::mbrtowc(&decoded, reinterpret_cast<const char*>(&byte), 1, &state.decoding);
    if (used == static_cast<std::size_t>(-2)) {
      in_sequence = true;  // more bytes to come
      continue;
    }
    if (used == static_cast<std::size_t>(-1)) {
      state.decoding = std::mbstate_t{};
      if (in_sequence) state.unread.insert(0, 1, static_cast<char>(byte));
      *character = state.replacement;
      return 1;
    }
    *character = decoded;
    return 1;
  }
}

// Ctrl-D: the end of input on an empty line, as at a shell; otherwise it
// deletes the character under the cursor.
unsigned char delete_character(EditLine* editor, int) {
  const LineInfoW* line = ::el_wline(editor);
  if (line->cursor == line->lastchar) return CC_ERROR;
  ::el_cursor(editor, 1);
  ::el_wdeletestr(editor, 1);
  return CC_REFRESH;
}

unsigned char end_or_delete_character(EditLine* editor, int key) {
  const LineInfoW* line = ::el_wline(editor);
  if (line->buffer == line->lastchar) return CC_EOF;
  return delete_character(editor, key);
}

struct Binding {
  const char* keys;
  const char* function;
};

// On top of libedit's emacs keys: Ctrl-U and Ctrl-W as shells have them,
// Home, End and Delete as the usual terminals send them, Tab typed into the
// line as before, and Ctrl-L left alone (clearing the screen would take the
// game's text away).
const Binding BINDINGS[] = {
    {"^D", "kadrune-end-or-delete"}, {"\033[3~", "kadrune-delete"}, {"^U", "vi-kill-line-prev"},
    {"^W", "ed-delete-prev-word"},   {"^I", "ed-insert"},           {"^L", "ed-ignore"},
    {"\033[H", "ed-move-to-beg"},    {"\033OH", "ed-move-to-beg"},  {"\033[1~", "ed-move-to-beg"},
    {"\033[7~", "ed-move-to-beg"},   {"\033[F", "ed-move-to-end"},  {"\033OF", "ed-move-to-end"},
    {"\033[4~", "ed-move-to-end"},   {"\033[8~", "ed-move-to-end"},
};

void bind_keys(EditLine* editor) {
  // Named in wide characters: libedit keeps the names as given, where it
  // would keep copies of narrow ones that nothing frees.
  ::el_wset(editor, EL_ADDFN, L"kadrune-end-or-delete",
            L"End of input on an empty line, else delete the character under the cursor",
            end_or_delete_character);
  ::el_wset(editor, EL_ADDFN, L"kadrune-delete", L"Delete the character under the cursor",
            delete_character);
  for (const Binding& binding : BINDINGS) {
    ::el_set(editor, EL_BIND, binding.keys, binding.function, nullptr);
  }
  // libedit's emacs keys give the characters from 128 to 255 to commands, as
  // if each were a key pressed with Meta; typed, they are letters (é, ä).
  for (wchar_t c = 0x80; c <= 0xFF; ++c) {
    const wchar_t keys[] = {c, L'\0'};
    ::el_wset(editor, EL_BIND, keys, L"ed-insert", nullptr);
  }
}

}  // namespace

bool LineEditor::in_this_build() { return true; }

std::unique_ptr<LineEditor> LineEditor::for_terminal() {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) return nullptr;
  const char* terminal = std::getenv("TERM");
  if (terminal == nullptr || *terminal == '\0' || std::strcmp(terminal, "dumb") == 0) {
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->typing = typing_locale();
  TypingLocale typing(state->typing);
  char encoded[MB_LEN_MAX];
  std::mbstate_t encoding{};
  if (std::wcrtomb(encoded, L'\uFFFD', &encoding) != static_cast<std::size_t>(-1)) {
    state->replacement = L'\uFFFD';
  }
  cookie_io_functions_t screen{nullptr, write_to_screen, nullptr, nullptr};
  state->screen = ::fopencookie(state.get(), "w", screen);
  if (state->screen == nullptr) return nullptr;
  state->editor = ::el_init_fd("kadrune", stdin, state->screen, stderr, STDIN_FILENO, STDOUT_FILENO,
                               STDERR_FILENO);
  state->history = ::history_init();
  if (state->editor == nullptr || state->history == nullptr) return nullptr;
  HistEvent event;
  ::history(state->history, &event, H_SETSIZE, 1000);
  ::history(state->history, &event, H_SETUNIQUE, 1);
  EditLine* editor = state->editor;
  ::el_set(editor, EL_CLIENTDATA, state.get());
  ::el_set(editor, EL_EDITOR, "emacs");
  ::el_set(editor, EL_SIGNAL, 0);
  ::el_set(editor, EL_PROMPT, prompt_text);
  ::el_set(editor, EL_GETCFN, read_character);
  ::el_set(editor, EL_HIST, history, state->history);
  bind_keys(editor);
  return std::unique_ptr<LineEditor>(new LineEditor(std::move(state)));
}

std::optional<std::string> LineEditor::read_line(const PromptLine& prompt, bool remember) {
  State& state = *state_;
  state.prompt = &prompt;
  state.reading_mode_kept = false;
  state.decoding = std::mbstate_t{};
  state.cut = false;
  state.quit = false;
  std::optional<std::string> typed;
  {
    TypingLocale typing(state.typing);
    state.guard.enter();
    // The size may have changed while the game wrote; it is followed while
    // the line is read.
    ::el_resize(state.editor);
    resized = 0;
    struct sigaction on_resizing {}, before;
    on_resizing.sa_handler = on_resize;
    sigemptyset(&on_resizing.sa_mask);
    ::sigaction(SIGWINCH, &on_resizing, &before);
    std::string lead;
    state.start_prompt(lead);
    write_all(lead);
    int count = 0;
    const char* line = ::el_gets(state.editor, &count);
    std::fflush(state.screen);
    ::sigaction(SIGWINCH, &before, nullptr);
    state.guard.leave();
    if (line != nullptr && count > 0) {
      typed = std::string(line);
      if (!typed->empty() && typed->back() == '\n') typed->pop_back();
      HistEvent event;
      if (remember && !typed->empty()) ::history(state.history, &event, H_ENTER, typed->c_str());
    }
  }
  state.drawn.reset();
  state.prompt = nullptr;
  return typed;
}

bool LineEditor::line_was_cut() const { return state_->cut; }

bool LineEditor::quit_at_interrupt() const { return state_->quit; }

std::string LineEditor::take_typed_ahead() { return std::exchange(state_->unread, {}); }

#else  // a build without line editing

struct LineEditor::State {};

bool LineEditor::in_this_build() { return false; }

std::unique_ptr<LineEditor> LineEditor::for_terminal() { return nullptr; }

std::optional<std::string> LineEditor::read_line(const PromptLine&, bool) { return std::nullopt; }

bool LineEditor::line_was_cut() const { return false; }

bool LineEditor::quit_at_interrupt() const { return false; }

std::string LineEditor::take_typed_ahead() { return {}; }

#endif

LineEditor::LineEditor(std::unique_ptr<State> state) : state_(std::move(state)) {}

LineEditor::~LineEditor() = default;

}  // namespace kadrune
