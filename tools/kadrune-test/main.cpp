// kadrune-test: plays a script of commands against a world and checks what
// it shows and what its state becomes. Parses the arguments and prints; the
// work is done in walkthrough.cpp.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script_names.h"
#include "tool_command_line.h"
#include "walkthrough.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-test [--coverage] [--] WORLD SCRIPT\n"
    "       kadrune-test -h | --help | -V | --version\n"
    "\n"
    "Plays the commands of SCRIPT against the world in folder WORLD (plain\n"
    "sources or scrambled data files) and checks, after any command, what\n"
    "the game showed and the world's state. The first failure is reported\n"
    "with the command that caused it and its output; exit code 1. With\n"
    "--coverage, every rule line of the scripts that never fired is listed\n"
    "as FILE:LINE. The script format is in kadrune-test(1).\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

constexpr std::string_view SYNOPSIS = "kadrune-test [--coverage] [--] WORLD SCRIPT";
// 1 means that the script was played and a check failed or the game ended too early; 2 means that
// no command was played.
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usage_error(const std::string& what) {
  std::cerr << "kadrune-test: " << what << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  namespace walk = kadrune::walkthrough;
  constexpr kadrune::tools::ToolOption OPTIONS[] = {{"--coverage"}};
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, OPTIONS);
  if (!command_line) return usage_error(command_line.reason());
  // Help and version are answered before the operands are counted, so they need neither a world
  // nor a script.
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-test", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  walk::Options options;
  options.coverage = command_line->has("--coverage");
  const std::vector<std::string>& names = command_line->operands;
  if (names.size() != 2) return usage_error("a world folder and a script are needed");

  // Kept as a path because the coverage list below joins it to the names of the rule files.
  const std::filesystem::path folder(names[0]);
  auto world = kadrune::tools::read_world_with_key_setting(folder);
  if (!world) {
    std::cerr << "kadrune-test: " << world.reason() << '\n';
    return EXIT_USAGE;
  }
  auto text = kadrune::tools::read_whole_file(names[1]);
  if (!text) {
    std::cerr << "kadrune-test: the script: " << text.reason() << '\n';
    return EXIT_USAGE;
  }
  auto script = walk::parse_script(*text, names[1]);
  if (!script) {
    std::cerr << walk::without_control_bytes(script.reason()) << '\n';
    return EXIT_USAGE;
  }
  // A misspelt name is found before any command is played.
  const std::vector<std::string> unknown = walk::unknown_names(**world, *script, names[1]);
  // Every unknown name is told before leaving, so that several misspellings can be mended after
  // one run.
  for (const std::string& fault : unknown) {
    std::cerr << walk::without_control_bytes(fault) << '\n';
  }
  if (!unknown.empty()) return EXIT_USAGE;

  walk::Result result = walk::run_script(**world, *script, names[1], options);
  // The engine's notes still hold raw bytes and are made printable here; result.failure was
  // already treated by the runner.
  std::cerr << walk::without_control_bytes(result.engine_notes);
  if (!result.passed) std::cout << result.failure;
  // The coverage list is printed after a failed run too, where it counts only what fired up to the
  // failure. It has no say in the exit code.
  if (options.coverage) {
    std::cout << "kadrune-test: " << result.never_fired.size() << " of " << result.rule_lines
              << " rule lines never fired\n";
    // never_fired and never_fired_texts run in parallel: entry i of one is the place of the line,
    // entry i of the other its text.
    for (std::size_t i = 0; i < result.never_fired.size(); ++i) {
      std::cout << (folder / result.never_fired[i]).string() << ": "
                << result.never_fired_texts[i] << '\n';
    }
  }
  if (result.passed) {
    std::cout << "kadrune-test: " << names[1] << ": " << result.commands << " commands, "
              << result.checks << " checks passed\n";
  }
  return result.passed ? EXIT_SUCCESS : EXIT_FAILED;
}
