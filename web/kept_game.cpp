#include "kept_game.h"

#include <emscripten.h>

#include "engine.h"
#include "shell/play_image.h"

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

void KeptGame::keep(const Engine& engine) {
  std::string image = capture_play_image(engine);
  if (image == kept_) return;
  if (page_keep_game(image.data(), image.size())) kept_ = std::move(image);
}

void KeptGame::forget() {
  page_forget_game();
  kept_.clear();
}

}  // namespace kadrune::web
