// The program's own commands, typed at the prompt as a whole line that
// begins with a backslash: \undo (\u), \redo, \restart and \help. Such a
// line never reaches the game: it is not normalized, no rule sees it, it
// costs no move and no minute, and the prompt is shown again after it.
// Every other line, and every piece of a line after its first comma, goes
// to the game as it always did.
#pragma once

#include <optional>
#include <string>

#include "shell/undo_history.h"

namespace kadrune {

struct Engine;

// \restart confirmed: unwinds to the turn loop, which starts the game anew.
struct RestartGame {};

class ProgramCommands {
 public:
  explicit ProgramCommands(Engine& engine, std::size_t levels = UndoHistory::LEVELS)
      : engine_(engine), history_(levels) {}

  // At the prompt, before it is shown: the line the game played since the
  // last prompt, comma pieces and all, becomes a level of undo.
  void at_prompt();
  // A line typed at the prompt: true when it was the program's, and carried
  // out; false when it goes to the game.
  bool run(const std::string& line);
  // The game has started anew: nothing is left to undo or redo.
  void forget();

  const UndoHistory& history() const { return history_; }

 private:
  void say(const std::string& text);
  void undo();
  void redo();
  void restart();
  void help();

  Engine& engine_;
  UndoHistory history_;
  // The line typed since the last prompt, when one went to the game.
  std::optional<std::string> played_;
};

}  // namespace kadrune
