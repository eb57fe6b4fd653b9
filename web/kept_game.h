// The game in progress, kept in the browser's storage: the engine's play
// image at every prompt, written whole, so that the page resumes the game
// at that prompt when it is opened again (see autosave.js for the record in
// the storage). Nothing is kept where the page gives no storage for it.
#pragma once

#include <optional>
#include <string>

namespace kadrune {
struct Engine;
}

namespace kadrune::web {

class KeptGame {
 public:
  // The image of the game the storage keeps for the world the page opened;
  // none when it keeps none. A record that cannot be read is told on the
  // console and given as an empty image.
  std::optional<std::string> load();
  // At the prompt: the game as it stands is kept, unless it is what the
  // storage already holds. A refusal of the storage is told on the page
  // once, and the game goes on.
  void keep(const Engine& engine);
  // The game has ended: nothing is kept any longer.
  void forget();

 private:
  std::string kept_;
};

}  // namespace kadrune::web
