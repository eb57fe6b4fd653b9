// The game in progress, kept in the browser's storage: the engine's play
// image at every prompt, written whole, so that the page resumes the game
// at that prompt when it is opened again (see autosave.js for the record in
// the storage). Nothing is kept where the page gives no storage for it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/game_keeper.h"

namespace kadrune::web {

class KeptGame : public GameKeeper {
 public:
  // Whether the page gives a storage to keep the game in, once the world is
  // open: without one, the game is not handed over at all.
  static bool page_keeps_games();
  // The image of the game the storage keeps for the world the page opened;
  // none when it keeps none. A record that cannot be read is told on the
  // console and given as an empty image.
  std::optional<std::string> load();
  // At the prompt: the game as it stands is kept, unless it is what the
  // storage already holds. A refusal of the storage is told on the page
  // once, and the game goes on.
  void at_prompt(std::string_view image) override;
  // A game started anew is kept from its first prompt, as any other.
  void start_anew() override {}
  // The page forgets the game whenever it ends with exit code 0, the end of
  // input too (see forget).
  void game_finished() override {}
  // The game has ended: nothing is kept any longer.
  void forget();

 private:
  std::string kept_;
};

}  // namespace kadrune::web
