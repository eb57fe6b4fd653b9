// RESTORE of an arbitrary save set, then turns in the restored game. The
// first byte is the mode: with its low bit set every image is cut or padded
// to its exact size, so that damaged contents get past the size check. The
// sections after it are the five files of the set FUZZ (the four images
// uncomplemented, then the counts), and the lines typed after the restore.
// A section that is "~" alone stands for a file that is not there.
#include <cstddef>
#include <cstdint>

#include "datafiles/save_set.h"
#include "fuzz_world.h"
#include "shell/save_game.h"
#include "shell/turn_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  if (size == 0) return 0;
  const bool fit = (data[0] & 1) != 0;
  std::vector<std::string> parts = fuzzing::sections(data + 1, size - 1);
  parts.resize(std::size(SAVE_SET) + 1);
  fuzzing::FuzzGame game("restore\nfuzz\n" + parts.back());
  for (std::size_t i = 0; i < std::size(SAVE_SET); ++i) {
    std::string bytes = parts[i];
    if (bytes == "~") continue;
    if (i < SAVE_SET_IMAGES) {
      if (fit) bytes.resize(SAVE_SET[i].image_size);
      bytes = complemented(bytes);
    }
    game.saves.put("FUZZ" + std::string(SAVE_SET[i].extension), bytes);
  }
  run_game(game.engine);
  return 0;
}
