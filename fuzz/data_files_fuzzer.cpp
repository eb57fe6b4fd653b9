// Every data file the engine reads, on arbitrary bytes. The first byte picks
// the file (its low bits) and whether the rest is taken as plain text to be
// scrambled first or as the file's raw bytes (its high bit); the rest is the
// file. The game then starts on the sample world with that file in it, plays
// a few commands that use what the file gave, and ends.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "datafiles/scramble.h"
#include "fuzz_world.h"
#include "script/page_typing.h"
#include "shell/turn_loop.h"

namespace {

using namespace kadrune;

struct Target {
  const char* file;
  const char* commands;  // typed after start-up
};

const Target TARGETS[] = {
    {"Total.DAT", "info\n"},
    {"Init.DAT", "look\ninfo\n"},
    {"Puzzle.DAT", "e\nopen\nscore\n"},
    {"Item.DAT", "get all\ni\nlook lamp\ndrop all\nn\nget all\n"},
    {"Person.DAT", "wait\nwait\nn\nwait\nbdbttr\nbram\nwait\n"},
    {"General.DAT", "x lamp\ntake lamp, z\nq\nn\n"},
    {"Trash.DAT", "look at the lamp\nplease wait\n"},
    {"GP.DAT", "score\nxyzzy\n\nbdddgp\n"},
    {"Color.DAT", "look\nquit\nn\n"},
    {"27.DAT", "look\nbddcr\nn\ns\n"},
    {"PAGE", ""},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Target& target = TARGETS[data[0] % std::size(TARGETS)];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool raw = (data[0] & 0x80) != 0;
  // Keys for the pauses a page may ask for, then the commands.
  fuzzing::FuzzGame game(std::string("\n\n\n\n") + target.commands);
  if (raw) {
    game.data.put(target.file, std::string(bytes));
  } else {
    game.put_plain(target.file, bytes);
  }
  Engine& engine = game.engine;
  try {
    start_up(engine);
    if (std::string_view(target.file) == "PAGE") {
      type_text_file(engine, "PAGE");
      engine.jive_mode = true;
      type_text_file(engine, "page");
    }
    for (;;) play_turn(engine);
  } catch (const GameOver&) {
  } catch (const StartupError&) {
  }
  return 0;
}
