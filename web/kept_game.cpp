#include "kept_game.h"

#include <emscripten.h>

namespace {

// clang-format off
// The size of the image the storage keeps, which the page then holds for
// page_take_kept_game; -1 when it keeps none.
EM_JS(int, page_kept_game_size, (), {
  Module.kadruneAutosave.loaded = Module.kadruneAutosave.load();
  return Module.kadruneAutosave.loaded === null ? -1 : Module.kadruneAutosave.loaded.length;
});

// Copies that image into buffer, which holds its size.
EM_JS(void, page_take_kept_game, (char* buffer), {
  HEAPU8.set(Module.kadruneAutosave.loaded, buffer);
  Module.kadruneAutosave.loaded = null;
});

// 1 when the storage kept the image, else 0.
EM_JS(int, page_keep_game, (const char* bytes, size_t size), {
  return Module.kadruneAutosave.keep(HEAPU8.slice(bytes, bytes + size)) ? 1 : 0;
});

EM_JS(int, page_keeps_games, (), {
  return Module.kadruneAutosave.storage === null ? 0 : 1;
});

EM_JS(void, page_forget_game, (), {
  Module.kadruneAutosave.forget();
});
// clang-format on

}  // namespace

namespace kadrune::web {

std::optional<std::string> KeptGame::load() {
  int size = page_kept_game_size();
  if (size < 0) return std::nullopt;
  std::string image(static_cast<std::size_t>(size), '\0');
  page_take_kept_game(image.data());
  kept_ = image;
  return image;
}

bool KeptGame::page_keeps_games() { return ::page_keeps_games() != 0; }

void KeptGame::at_prompt(std::string_view image) {
  if (image == kept_) return;
  if (page_keep_game(image.data(), image.size())) kept_ = image;
}

void KeptGame::forget() {
  page_forget_game();
  kept_.clear();
}

}  // namespace kadrune::web
