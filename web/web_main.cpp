// The browser player: the game in the world folder that the page gave the
// module, played on the page.
#include <emscripten.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "engine.h"
#include "kept_game.h"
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

// How the game on the page starts: anew, from the game kept, or anew
// because the game kept could not be resumed.
enum class KeptGameStart { New = 0, Resumed = 1, PassedOver = 2 };

// The page is told how the game starts.
EM_JS(void, page_game_started, (int start), {
  if (Module.kadrunePage.gameStarted) Module.kadrunePage.gameStarted(start === 1, start === 2);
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
  // The game in progress is kept at every prompt, and the page goes on with
  // the one kept when it was closed; one that cannot be resumed is told and
  // passed over, and a new game starts.
  web::KeptGame kept;
  PlayOptions play;
  KeptGameStart start = KeptGameStart::New;
  if (std::optional<std::string> image = kept.load()) {
    Status resumed = Failure{"the world cannot start"};
    bool world_starts = true;
    try {
      if (!image->empty()) resumed = resume_game(*engine, *image);
    } catch (const StartupError&) {
      // The new game says why the world cannot start.
      world_starts = false;
    }
    play.resumed = resumed.ok();
    if (resumed) {
      start = KeptGameStart::Resumed;
    } else {
      if (image->empty()) {
        start = KeptGameStart::PassedOver;  // told as it was read
      } else if (world_starts) {
        console.warn("kadrune: the game kept in the browser's storage cannot be resumed (" +
                     resumed.reason() + ") and is passed over; a new game starts\n");
        start = KeptGameStart::PassedOver;
      }
      engine = std::make_unique<Engine>(console, data, saves, options);
    }
  }
  page_game_started(static_cast<int>(start));
  if (web::KeptGame::page_keeps_games()) play.keeper = &kept;
  int code = run_game(*engine, play);
  console.flush();
  if (code == 0) kept.forget();
  page_game_over(code);
  return code;
}
