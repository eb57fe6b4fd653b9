/*
 * Splits a tool's arguments into options, operands and a request for help or version, and offers
 * the reading steps that follow. Parsing stops at the first unknown option or missing value, and
 * the problem comes back as a Failure for the caller to tell. Nothing is kept between calls.
 */
#include "tool_command_line.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "shell/settings.h"
#include "tool_files.h"

namespace kadrune::tools {

bool ToolCommandLine::has(std::string_view option) const {
  for (const auto& [name, value] : options) {
    if (name == option) return true;
  }
  return false;
}

Outcome<ToolCommandLine> read_tool_command_line(int argc, char** argv,
                                                std::span<const ToolOption> known) {
  // With argc 0 there is no program name to skip, and the range must stay empty.
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  ToolCommandLine line;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" is too short to be an option and becomes an operand, as does an empty argument.
    if (options_end || arg.size() < 2 || arg[0] != '-') {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_end = true;
      continue;
    }
    // Beside any other argument these fall through to the lookup, and are refused unless the tool
    // lists them itself.
    if (args.size() == 1 && (arg == "-h" || arg == "--help")) {
      line.ask = ToolCommandLine::Ask::Help;
      return line;
    }
    if (args.size() == 1 && (arg == "-V" || arg == "--version")) {
      line.ask = ToolCommandLine::Ask::Version;
      return line;
    }
    const ToolOption* option = nullptr;
    for (const ToolOption& candidate : known) {
      if (candidate.name == arg) option = &candidate;
    }
    if (option == nullptr) return Failure{"unknown option " + quoted_argument(arg)};
    if (!option->takes_value) {
      line.options.emplace_back(arg, "");
    } else if (i + 1 == args.size()) {
      return Failure{arg + " needs a value"};
    } else {
      // The next argument is the value whatever it looks like, even "--"; stepping i keeps it from
      // being parsed again.
      line.options.emplace_back(arg, args[++i]);
    }
  }
  return line;
}

bool answered_help_or_version(const ToolCommandLine& line, std::string_view tool,
                              std::string_view usage, std::string_view version) {
  if (line.ask == ToolCommandLine::Ask::Help) {
    std::cout << usage;
  } else if (line.ask == ToolCommandLine::Ask::Version) {
    std::cout << tool << ' ' << version << '\n';
  }
  return line.ask != ToolCommandLine::Ask::Run;
}

Outcome<std::unique_ptr<WorldFolder>> read_world_with_key_setting(
    const std::filesystem::path& folder) {
  auto key = scramble_key_setting(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  // A key setting that cannot be used fails here, before the folder is touched.
  if (!key) return Failure{key.reason()};
  return WorldFolder::read(folder, *key);
}

Outcome<std::string> read_whole_file(const std::filesystem::path& path) {
  // "-" is a file of that name here: standard input is for the game.
  std::filesystem::path name = is_standard_stream(path) ? std::filesystem::path(".") / path : path;
  std::string error;
  std::optional<std::string> bytes = read_input(name, error);
  if (!bytes) return Failure{error};
  return std::move(*bytes);
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    // Without a further line feed, find gives npos and min brings it down to the size, so at then
    // passes the end and the loop stops. "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a".
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace kadrune::tools
