// Action lines, arbitrary, run one after another against the sample world
// as the start-up script runs its lines. Each input line is one action line;
// a few keys wait for the pauses the actions ask for.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "script/actions.h"
#include "shell/turn_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  fuzzing::FuzzGame game("k\nk\nk\nk\n");
  Engine& engine = game.engine;
  try {
    start_up(engine);
    engine.start_command();
    std::string_view lines(reinterpret_cast<const char*>(data), size);
    while (!lines.empty()) {
      std::size_t end = lines.find('\n');
      std::string line(lines.substr(0, end));
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
      run_action(engine, line);
    }
  } catch (const GameOver&) {
  }
  return 0;
}
