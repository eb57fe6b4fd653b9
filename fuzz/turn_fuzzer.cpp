// Whole turns on arbitrary typed lines in the sample world: normalization,
// the built-in and debug commands (unlocked), the rules and the comma queue,
// the questions the commands ask and saving and restoring in memory.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "shell/turn_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  fuzzing::FuzzGame game(std::string(reinterpret_cast<const char*>(data), size));
  run_game(game.engine);
  return 0;
}
