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

// Lines shaped like the script language's own: condition lines of a few
// tokens, action lines, separators and labels, with arguments from a small
// vocabulary, so that rules fire, actions run and GOTO jumps in any mix.
std::string random_script(std::mt19937& random, int lines) {
  static const char* const conditions[] = {
      "TIS", "ALT", "TFD", "NOT", "UID", "TIL", "NIL", "TPL", "NPL", "TUL", "NUL",
      "TTS", "NTS", "TPS", "NPS", "ETD", "LTD", "GTD", "ETH", "LTH", "GTH", "ETM",
      "LTM", "GTM", "ETI", "LTI", "GTI", "CPI", "OWL", "NCP", "EWL", "ALT", "ALT"};
  static const char* const actions[] = {
      "MOR", "DRI", "GOTO", "DEL", "INIT", "CID", "SET", "INC", "INFO", "INP", "DEC", "SCR",
      "UUL", "UUS", "UIS", "DII", "UIL", "UTL", "INS", "UTS", "PRI", "PRI", "PRI", "DIS"};
  static const char* const words[] = {
      "LAMP", "BOB", "FLAG", "ROOM", "USER", "RAND", "27", "28", "0", "-1", "1", "5",
      "300", "ALIVE", "OK", "\"LOOK\"", "\"\"", "\"a text\"", "QUOTE", "top", "ELSE", "x"};
  auto pick = [&](const auto& list) {
    return std::string(list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)]);
  };
  auto arguments = [&] {
    std::string text;
    for (int n = std::uniform_int_distribution<int>(0, 3)(random); n > 0; --n) text += " " + pick(words);
    return text;
  };
  std::string script;
  for (int i = 0; i < lines; ++i) {
    int kind = std::uniform_int_distribution<int>(0, 9)(random);
    if (kind < 4) {
      for (int n = std::uniform_int_distribution<int>(1, 3)(random); n > 0; --n) {
        script += "?" + pick(conditions) + arguments();
      }
    } else if (kind < 8) {
      script += "*" + pick(actions) + arguments();
    } else if (kind == 8) {
      script += ".";
    } else {
      script += pick(words) + ":";
    }
    script += "\n";
  }
  return script;
}

TEST(Robustness, RandomScripts) {
  std::mt19937 random(4242);
  std::size_t played = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    FixtureWorld world("spine");
    world.put("Item.DAT", "LAMP \"A lamp.\" OK 5 27\nLAMP \"Another.\" 60 USER\n");
    world.put("Person.DAT", "BOB \"Bob\" ALIVE 2 *5:26:27 5:30:RAND \n");
    world.put("Puzzle.DAT", "FLAG\n");
    world.put("Init.DAT", random_script(random, 5));
    world.put("GP.DAT", random_script(random, 60));
    world.put("27.DAT", random_script(random, 60));
    world.put("28.DAT", random_script(random, 30));
    world.put("0.DAT", random_script(random, 10));
    world.put("-1.DAT", random_script(random, 10));
    std::string input;
    const char* commands[] = {"look", "get lamp", "drop all", "wait", "i", "x \"quoted\"",
                              "open", "bob", "jive on", ""};
    for (int turn = 0; turn < 30; ++turn) input += std::string(commands[turn % 10]) + "\n";
    // A loop stops at 100,000 steps, as in the fuzzers: what is sought is
    // a fault on any path, not a long stop.
    EngineOptions options;
    options.turn_steps = 100000;
    GameRun run = play(world, input + "k\nk\nk\n", options);
    EXPECT_EQ(run.exit_code, 0);
    played += run.output.size();
  }
  // The scripts did run: the games printed a good deal between them.
  EXPECT_GT(played, 50000u) << played;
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
