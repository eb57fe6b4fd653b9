// The browser player: the game in the world folder that the page gave the
// module, played on the page.
#include <emscripten.h>
#include <unistd.h>

#include <memory>

#include "engine.h"
#include "platform/data_directory.h"
#include "shell/settings.h"
#include "shell/turn_loop.h"
#include "web_console.h"
#include "web_save_files.h"
#include "web_world.h"

namespace {

// The page's files of the world are in /world before main runs; saved games
// live in /saves, the current folder, which the page fills from its storage
// once it knows which world this is.
constexpr const char* WORLD_FOLDER = "/world";
constexpr const char* SAVES_FOLDER = "/saves";

// clang-format off
// The world's identity is its title (or its folder's name) and a digest of
// its data files, which the page works out; the saved games of that world
// are then read from the page's storage into /saves.
EM_ASYNC_JS(void, page_open_world, (const char* title), {
  await Module.kadruneSavedGames.openWorld(UTF8ToString(title));
});

EM_JS(void, page_game_over, (int exit_code), {
  Module.kadrunePage.gameOver(exit_code);
});
// clang-format on

}  // namespace

int main() {
  using namespace kadrune;
  // The worlds are packed with the built-in key, and the page has no pass
  // phrase to give: the debug commands stay locked.
  EngineOptions options;
  options.key = ScrambleKey();
  options.debug_digest = DEFAULT_DEBUG_DIGEST;

  web::WebConsole console;
  web::prepare_world_folder(WORLD_FOLDER, options.key, console);
  page_open_world(web::world_folder_title(WORLD_FOLDER).c_str());
  if (::chdir(SAVES_FOLDER) != 0) return 1;

  DiskDataDirectory data(WORLD_FOLDER);
  web::WebSaveFiles saves;
  // The engine's tables (over 100 KB) go on the heap, not the module's stack.
  auto engine = std::make_unique<Engine>(console, data, saves, options);
  int code = run_game(*engine);
  console.flush();
  page_game_over(code);
  return code;
}
