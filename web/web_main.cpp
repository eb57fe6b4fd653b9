// The browser player: the game in the world folder that the build put into
// the module, played on the page.
#include <emscripten.h>
#include <unistd.h>

#include <memory>

#include "engine.h"
#include "platform/data_directory.h"
#include "shell/settings.h"
#include "shell/turn_loop.h"
#include "web_console.h"
#include "web_save_files.h"

namespace {

// The world is packed into the module at /world; saved games live in
// /saves, the current folder, which the page fills from its storage before
// the game starts.
constexpr const char* WORLD_FOLDER = "/world";
constexpr const char* SAVES_FOLDER = "/saves";

// clang-format off
EM_JS(void, page_game_over, (int exit_code), {
  Module.kadrunePage.gameOver(exit_code);
});
// clang-format on

}  // namespace

int main() {
  using namespace kadrune;
  if (::chdir(SAVES_FOLDER) != 0) return 1;
  // The world was packed with the built-in key, and the page has no pass
  // phrase to give: the debug commands stay locked.
  EngineOptions options;
  options.key = ScrambleKey();
  options.debug_digest = DEFAULT_DEBUG_DIGEST;

  DiskDataDirectory data(WORLD_FOLDER);
  web::WebConsole console;
  web::WebSaveFiles saves;
  // The engine's tables (over 100 KB) go on the heap, not the module's stack.
  auto engine = std::make_unique<Engine>(console, data, saves, options);
  int code = run_game(*engine);
  page_game_over(code);
  return code;
}
