// Where the game in progress is kept at every prompt, so that it can go on
// from there later: the console program's autosave file (shell/autosave.h)
// or the browser player's storage. The turn loop hands over the image it
// already holds for the prompt (the undo history's), so a keeper works out
// nothing of its own.
#pragma once

#include <string_view>

namespace kadrune {

class GameKeeper {
 public:
  virtual ~GameKeeper() = default;
  // At each prompt, before it is shown: the game as it stands there.
  virtual void at_prompt(std::string_view image) = 0;
  // \restart: the game starts anew.
  virtual void start_anew() = 0;
  // The game came to its end (a win or a death, not the end of input).
  virtual void game_finished() = 0;
};

}  // namespace kadrune
