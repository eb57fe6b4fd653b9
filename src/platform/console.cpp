/*
 * Lines and single keys are drawn from one byte stream through take(), so a byte peeked by a line
 * read goes to whichever read comes next.
 */
#include "platform/console.h"

namespace kadrune {

int LineInput::take() {
  if (peeked_ != -2) {
    int b = peeked_;
    peeked_ = -2;
    return b;
  }
  return next_byte_();
}

std::optional<std::string> LineInput::read_line(std::size_t max_length) {
  std::string line;
  bool any = false;
  for (;;) {
    int b = take();
    if (b < 0) {
      if (!any) return std::nullopt;
      return line;
    }
    any = true;
    if (b == '\n') return line;
    if (b == '\r') {
      int after = take();
      if (after == '\n') return line;
      // The byte after a lone carriage return, or the -1 of the end, waits for the next take(): CR
      // CR LF gives a line of one CR.
      peeked_ = after;
    }
    if (line.size() < max_length) line.push_back(static_cast<char>(b));
  }
}

std::optional<unsigned char> LineInput::read_byte() {
  int b = take();
  if (b < 0) return std::nullopt;
  return static_cast<unsigned char>(b);
}

ScriptedConsole::ScriptedConsole(std::string input)
    : source_(std::move(input)), input_([this] { return source_.next(); }) {}

std::optional<std::string> ScriptedConsole::read_line(std::size_t max_length) {
  // Called before the read, so input the hook adds can still serve it; the first read passes 0.
  if (hook_) hook_(reads_);
  ++reads_;
  return input_.read_line(max_length);
}

std::optional<unsigned char> ScriptedConsole::read_key() {
  if (hook_) hook_(reads_);
  ++reads_;
  return input_.read_byte();
}

}  // namespace kadrune
