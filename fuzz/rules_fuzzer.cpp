// Rule evaluation over arbitrary script tables against the sample world.
// The input's sections are: typed lines, the room's script, the general
// script (plain text, each loaded as the game loads it). The game starts in
// the room, then each typed line is normalized and evaluated against the
// room's table and the general one, as a turn does when no built-in command
// takes the line. The typed lines also answer any pause a rule asks for.
#include <cstddef>
#include <cstdint>

#include "fuzz_world.h"
#include "script/rule_evaluator.h"
#include "shell/turn_loop.h"
#include "text/normalize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  std::vector<std::string> parts = fuzzing::sections(data, size);
  parts.resize(3);
  fuzzing::FuzzGame game(parts[0]);
  game.put_plain("27.DAT", parts[1]);
  game.put_plain("GP.DAT", parts[2]);
  Engine& engine = game.engine;
  try {
    start_up(engine);
    std::string_view typed = parts[0];
    for (int turn = 0; turn < 8 && !typed.empty(); ++turn) {
      std::string_view line = typed.substr(0, typed.find('\n'));
      typed.remove_prefix(std::min(typed.size(), line.size() + 1));
      engine.start_command();
      std::string normalized = normalize_line(engine.words, line.substr(0, MAX_LINE_LENGTH));
      evaluate_rules(engine, normalized, ROOM_SCRIPT);
      evaluate_rules(engine, normalized, GENERAL_SCRIPT);
    }
  } catch (const GameOver&) {
  } catch (const StartupError&) {
  }
  return 0;
}
