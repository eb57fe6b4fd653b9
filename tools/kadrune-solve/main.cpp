// kadrune-solve: searches a world's states for the shortest win, the dead
// ends, the deaths and the rules no play can fire. Parses the arguments and
// prints; the search is in solver.cpp, the report in report.cpp.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "report.h"
#include "shell/settings.h"
#include "solver.h"
#include "tool_command_line.h"
#include "tool_files.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

constexpr std::string_view USAGE =
    "usage: kadrune-solve [--max-states N] [--max-depth N] [--exact-time] [--jobs N]\n"
    "                     [--moves FILE] [--from FILE] [--walkthrough FILE] [--] DIR\n"
    "       kadrune-solve -h | --help | -V | --version\n"
    "\n"
    "Plays the world in folder DIR (plain sources or scrambled data files)\n"
    "from the start, trying every move in every state it reaches, breadth\n"
    "first, and reports the shortest win, the commands that make the game\n"
    "unwinnable, the actions that end it with DIE and the rule lines that no\n"
    "explored turn fired, as FILE:LINE, then a summary line. The moves are the\n"
    "phrases of the world's OWL and CPI conditions, GET, DROP and LOOK with\n"
    "every item's name, and WAIT; a moves FILE adds a line COMMAND and takes\n"
    "out a line -COMMAND. --walkthrough writes the winning commands to FILE,\n"
    "one a line, for kadrune to play; --from FILE plays the commands of FILE\n"
    "first and searches from where they lead. The search stops at\n"
    "--max-states states (10000) or --max-depth moves (80). The key of a\n"
    "state leaves out the\n"
    "clock, the move count, the random draws and where the persons on a\n"
    "timetable are; --exact-time keeps them wherever the world reads them,\n"
    "and misses no win. When the search ends at a bound without a win, a\n"
    "novelty search from the same point, stage by stage on the points scored,\n"
    "keeps only states that make a flag, a place or a room seen new; its win\n"
    "need not be the shortest, and dead ends come from the first search only;\n"
    "it is then shortened by playing shorter ways in full. --jobs N plays on N\n"
    "threads (as many as the machine has, up to 16); the report is the same.\n"
    "Exit code 0 when a win was found, 1 when none was.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

constexpr std::string_view SYNOPSIS =
    "kadrune-solve [--max-states N] [--max-depth N] [--exact-time] [--jobs N] [--moves FILE] "
    "[--from FILE] [--walkthrough FILE] [--] DIR";
constexpr int EXIT_NO_WIN = 1;
constexpr int EXIT_USAGE = 2;

int usage_error(const std::string& what) {
  std::cerr << "kadrune-solve: " << what << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

// A whole decimal number from 1 to limit.
bool read_count(const std::string& text, long long limit, long long& value) {
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && value >= 1 && value <= limit;
}

// A walkthrough's commands, one a line; the empty lines that answer its
// pauses are passed over, since the solver answers the pauses itself.
std::vector<std::string> commands_of(const std::string& text) {
  std::vector<std::string> commands = kadrune::tools::lines_of(text);
  std::erase(commands, std::string());
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  namespace solve = kadrune::solve;
  constexpr kadrune::tools::ToolOption OPTIONS[] = {{"--max-states", true},  {"--max-depth", true},
                                                    {"--moves", true},       {"--from", true},
                                                    {"--walkthrough", true}, {"--exact-time"},
                                                    {"--jobs", true}};
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, OPTIONS);
  if (!command_line) return usage_error(command_line.reason());
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-solve", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  solve::Options options;
  std::string moves_file;
  std::string walkthrough_file;
  std::string from_file;
  // The options that take a number from 1 to a limit.
  struct CountOption {
    std::string_view name;
    long long limit;
    std::function<void(long long)> set;
  };
  const CountOption counts[] = {
      {"--max-states", 100000000,
       [&](long long n) { options.max_states = static_cast<std::size_t>(n); }},
      {"--max-depth", 60000, [&](long long n) { options.max_depth = static_cast<int>(n); }},
      {"--jobs", 64, [&](long long n) { options.jobs = static_cast<std::size_t>(n); }}};
  for (const auto& option : command_line->options) {
    const std::string& arg = option.first;
    const std::string& value = option.second;
    const auto count = std::find_if(std::begin(counts), std::end(counts),
                                    [&](const CountOption& c) { return c.name == arg; });
    if (count != std::end(counts)) {
      long long n = 0;
      if (!read_count(value, count->limit, n)) {
        return usage_error(arg + " takes a number from 1 to " + std::to_string(count->limit) +
                           ", not " + kadrune::quoted_argument(value));
      }
      count->set(n);
    } else if (arg == "--exact-time") {
      options.exact_time = true;
    } else if (arg == "--moves") {
      moves_file = value;
    } else if (arg == "--from") {
      from_file = value;
    } else {
      walkthrough_file = value;
    }
  }
  const std::vector<std::string>& names = command_line->operands;
  if (names.size() != 1) return usage_error("one world folder is needed");

  if (!moves_file.empty()) {
    auto text = kadrune::tools::read_whole_file(moves_file);
    if (!text) {
      std::cerr << "kadrune-solve: the moves file: " << text.reason() << '\n';
      return EXIT_USAGE;
    }
    auto changes = solve::parse_moves_file(*text, moves_file);
    if (!changes) {
      std::cerr << "kadrune-solve: " << changes.reason() << '\n';
      return EXIT_USAGE;
    }
    options.move_changes = *changes;
  }
  if (!from_file.empty()) {
    auto text = kadrune::tools::read_whole_file(from_file);
    if (!text) {
      std::cerr << "kadrune-solve: the file of commands: " << text.reason() << '\n';
      return EXIT_USAGE;
    }
    options.from = commands_of(*text);
  }
  const std::filesystem::path folder(names[0]);
  auto world = kadrune::tools::read_world_with_key_setting(folder);
  if (!world) {
    std::cerr << "kadrune-solve: " << world.reason() << '\n';
    return EXIT_USAGE;
  }

  solve::Result result = solve::solve(**world, options);
  std::cerr << result.notes;
  if (!result.started) {
    std::cerr << "kadrune-solve: " << result.startup_end << '\n';
    return EXIT_USAGE;
  }
  std::cout << solve::format_report(result, folder);
  if (!walkthrough_file.empty() && result.won) {
    // The report has standard output: a file named "-" is a file.
    std::filesystem::path out(walkthrough_file);
    if (kadrune::tools::is_standard_stream(out)) out = std::filesystem::path(".") / out;
    if (auto error = kadrune::tools::write_output(out, solve::walkthrough_text(result))) {
      std::cerr << "kadrune-solve: the walkthrough: " << *error << '\n';
      return EXIT_USAGE;
    }
  }
  return result.won ? EXIT_SUCCESS : EXIT_NO_WIN;
}
