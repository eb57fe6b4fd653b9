// kadrune-check: checks a world folder before it is played. Parses the
// arguments and prints; the work is done by check_world (check.h).
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "tool_command_line.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-check [--] DIR\n"
    "       kadrune-check -h | --help | -V | --version\n"
    "\n"
    "Checks the world in folder DIR, given as plain sources or as scrambled\n"
    "data files (each file is told apart by itself), and reports every fault\n"
    "it can prove as FILE:LINE: error: message or FILE:LINE: warning: message,\n"
    "then a summary line. Exit code 1 when there are errors, 0 otherwise.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

constexpr int EXIT_ERRORS = 1;
// Also returned when the world cannot be read, so that 1 is left to mean a world that was checked
// and has errors.
constexpr int EXIT_USAGE = 2;

}  // namespace

int main(int argc, char** argv) {
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, {});
  if (!command_line) {
    std::cerr << "kadrune-check: " << command_line.reason() << "; usage: kadrune-check [--] DIR\n";
    return EXIT_USAGE;
  }
  // Comes before the count of operands, because a call with -h alone names no folder and would
  // otherwise end as a usage error.
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-check", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  const std::vector<std::string>& names = command_line->operands;
  // Several folders are refused rather than checked in turn, as the summary and the exit code
  // speak for one world.
  if (names.size() != 1) {
    std::cerr << "kadrune-check: "
              << (names.empty() ? "no world folder given" : "one world folder only")
              << "; usage: kadrune-check [--] DIR\n";
    return EXIT_USAGE;
  }

  const std::filesystem::path folder(names[0]);
  auto world = kadrune::tools::read_world_with_key_setting(folder);
  if (!world) {
    std::cerr << "kadrune-check: " << world.reason() << '\n';
    return EXIT_USAGE;
  }
  // The first star opens the result, which was tested above, and the second the pointer to the
  // world in it.
  kadrune::check::Report report = kadrune::check::check_world(**world);
  // Findings go to standard output and the tool's own failures to standard error, so a redirected
  // report holds findings only.
  for (const auto& diagnostic : report.diagnostics) {
    std::cout << kadrune::check::format_diagnostic(diagnostic, folder) << '\n';
  }
  std::cout << kadrune::check::summary_line(report, folder) << '\n';
  // Warnings alone still exit with 0.
  return report.errors() > 0 ? EXIT_ERRORS : EXIT_SUCCESS;
}
