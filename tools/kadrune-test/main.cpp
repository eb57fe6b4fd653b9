// kadrune-test: plays a script of commands against a world and checks what
// it shows and what its state becomes. Parses the arguments and prints; the
// work is done in walkthrough.cpp.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings.h"
#include "walkthrough.h"
#include "world_folder.h"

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
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

int usage_error(const std::string& what) {
  std::cerr << "kadrune-test: " << what << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  namespace walk = kadrune::walkthrough;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> names;
  walk::Options options;
  bool options_end = false;
  for (const std::string& arg : args) {
    if (!options_end && arg == "--") {
      options_end = true;
    } else if (!options_end && (arg == "-h" || arg == "--help") && args.size() == 1) {
      std::cout << USAGE;
      return EXIT_SUCCESS;
    } else if (!options_end && (arg == "-V" || arg == "--version") && args.size() == 1) {
      std::cout << "kadrune-test " << KADRUNE_VERSION << '\n';
      return EXIT_SUCCESS;
    } else if (!options_end && arg == "--coverage") {
      options.coverage = true;
    } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
      return usage_error("unknown option " + kadrune::quoted_argument(arg));
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) return usage_error("a world folder and a script are needed");

  auto key = kadrune::scramble_key_setting(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  if (!key) {
    std::cerr << "kadrune-test: " << key.reason() << '\n';
    return EXIT_USAGE;
  }
  const std::filesystem::path folder(names[0]);
  auto world = kadrune::tools::WorldFolder::read(folder, *key);
  if (!world) {
    std::cerr << "kadrune-test: " << world.reason() << '\n';
    return EXIT_USAGE;
  }
  std::ifstream in(names[1], std::ios::binary);
  if (!in) {
    std::cerr << "kadrune-test: cannot open the script " << names[1] << '\n';
    return EXIT_USAGE;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto script = walk::parse_script(text.str(), names[1]);
  if (!script) {
    std::cerr << script.reason() << '\n';
    return EXIT_USAGE;
  }

  walk::Result result = walk::run_script(**world, *script, names[1], options);
  std::cerr << result.engine_notes;
  if (!result.passed) std::cout << result.failure;
  if (options.coverage) {
    std::cout << "kadrune-test: " << result.never_fired.size() << " of " << result.rule_lines
              << " rule lines never fired\n";
    for (const std::string& line : result.never_fired) {
      std::cout << (folder / line).string() << '\n';
    }
  }
  if (result.passed) {
    std::cout << "kadrune-test: " << names[1] << ": " << result.commands << " commands, "
              << result.checks << " checks passed\n";
  }
  return result.passed ? EXIT_SUCCESS : EXIT_FAILED;
}
