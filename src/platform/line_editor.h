// Line editing at a terminal, as a shell's command line has it: the arrow
// keys move in the line and Up and Down bring back earlier lines, Home and
// End, Ctrl-A, Ctrl-E, Ctrl-K, Ctrl-U and Ctrl-W, and Ctrl-D on an empty line
// is the end of input. A line holds at most MAX_LINE_CHARACTERS. Built on
// libedit, when the build has it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kadrune {

// What the game has written on the line where the player is to type: its
// visible characters, and the display strings among them, which take no
// room on the screen. display[i] comes before text[i]; the last one, after
// the whole text, is in effect while the player types.
struct PromptLine {
  std::string text;
  std::vector<std::string> display;  // text.size() + 1 of them
};

class LineEditor {
 public:
  // Whether this build has line editing.
  static bool in_this_build();
  // An editor on standard input and output, when both are a terminal that
  // can be edited on (TERM is set and is not "dumb"); none otherwise, and in
  // a build without line editing.
  static std::unique_ptr<LineEditor> for_terminal();
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Writes the prompt line, byte for byte as the game gave it, and reads one
  // line, edited, its line end not kept; none at the end of input. A line
  // to remember goes into the history that Up and Down walk.
  std::optional<std::string> read_line(const PromptLine& prompt, bool remember);
  // The most characters a line holds, in the editor and in the history. Of a
  // longer line, a paste say, the rest up to its line end is dropped.
  static constexpr std::size_t MAX_LINE_CHARACTERS = 1024;
  // Whether the last line read was longer, and cut.
  bool line_was_cut() const;
  // Whether the player quit at a Ctrl-C while the last line was read: then
  // read_line gave the end of input.
  bool quit_at_interrupt() const;
  // What the editor read from the terminal after the end of the last line,
  // typed ahead: it is the caller's to read now.
  std::string take_typed_ahead();

  struct State;

 private:
  explicit LineEditor(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace kadrune
