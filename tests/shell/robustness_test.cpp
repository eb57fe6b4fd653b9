// Hostile data files and typed lines: whatever the bytes, a game starts or
// refuses to start, plays to the end of its input and ends with a defined
// exit code. Run under the sanitizers this also shows that no buffer is
// overrun on the way.
#include <gtest/gtest.h>

#include <random>

#include "shell/turn_loop.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

std::string random_bytes(std::mt19937& random, std::size_t most, bool lines) {
  std::uniform_int_distribution<std::size_t> length(0, most);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> line_end(0, 12);
  std::string bytes;
  for (std::size_t i = length(random); i > 0; --i) {
    // Line ends, carriage returns and byte 26 are frequent enough to matter.
    int pick = line_end(random);
    if (lines && pick == 0) {
      bytes += '\n';
    } else if (lines && pick == 1) {
      bytes += "\r\n";
    } else if (pick == 2 && i % 7 == 0) {
      bytes += static_cast<char>(i % 2 ? 13 : 26);
    } else {
      bytes += static_cast<char>(byte(random));
    }
  }
  return bytes;
}

TEST(Robustness, RandomDataFilesAndTypedLines) {
  std::mt19937 random(20261222);
  const char* files[] = {"Total.DAT",   "Init.DAT",  "Puzzle.DAT", "Item.DAT", "Person.DAT",
                         "General.DAT", "Trash.DAT", "GP.DAT",     "27.DAT",   "Color.DAT"};
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    FixtureWorld world("spine");
    for (const char* name : files) {
      // Raw bytes, as a damaged or foreign file would hold them, and plain
      // text scrambled the proper way, in turn.
      std::string bytes = random_bytes(random, 3000, true);
      if (round % 2) {
        world.put(name, bytes);
      } else {
        world.put_raw(name, bytes);
      }
    }
    std::string input = random_bytes(random, 600, true);
    GameRun run = play(world, input);
    EXPECT_EQ(run.exit_code, 0);
  }
}

TEST(Robustness, LongAndOddTypedLines) {
  FixtureWorld world("spine");
  const std::string lines[] = {
      std::string(5000, 'w'),       std::string(300, ','),          std::string(200, '"'),
      std::string("wait\0wait", 9), std::string(100, ' ') + "quit", "\x1b[31m\b\b\x7f\xff",
  };
  for (const std::string& line : lines) {
    GameRun run = play(world, line + "\n" + line + "\nquit\nn\n");
    EXPECT_EQ(run.exit_code, 0);
  }
}

}  // namespace
}  // namespace kadrune::testing
