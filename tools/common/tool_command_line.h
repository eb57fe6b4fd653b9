// The command line of an author's tool, read the same way by every tool:
// "--" ends the options, -h/--help and -V/--version answer only alone, an
// option the tool does not know is refused, shown quoted, and the rest are
// the operands. Also the steps every tool then takes: the key from
// KADRUNE_SCRAMBLE_KEY, the world folder read with it, a file read whole.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/outcome.h"
#include "world_folder.h"

namespace kadrune::tools {

struct ToolOption {
  std::string_view name;
  bool takes_value = false;
};

struct ToolCommandLine {
  enum class Ask { Run, Help, Version };
  Ask ask = Ask::Run;
  // The options given, in order, each with its value ("" for one that
  // takes none).
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
  bool has(std::string_view option) const;
};

// The failure's reason is what to tell, as "unknown option '-x'" or
// "--moves needs a value".
Outcome<ToolCommandLine> read_tool_command_line(int argc, char** argv,
                                                std::span<const ToolOption> known);

// Answers -h or -V on standard output, with the usage or the tool's name
// and version: true when it did, and the tool has nothing more to do.
bool answered_help_or_version(const ToolCommandLine& line, std::string_view tool,
                              std::string_view usage, std::string_view version);

// The world in folder, read with the key KADRUNE_SCRAMBLE_KEY sets, or the
// engine's default key.
Outcome<std::unique_ptr<WorldFolder>> read_world_with_key_setting(
    const std::filesystem::path& folder);

// The bytes of a file given on the command line (a script, a file of
// moves), at most MAX_INPUT_BYTES; the failure says why in one line, no
// line end ("cannot read NAME: Is a directory").
Outcome<std::string> read_whole_file(const std::filesystem::path& path);

// The lines of a text file's bytes, each without its line feed and the
// carriage return before it; the last line needs no line feed. Line n of
// the file is element n - 1.
std::vector<std::string> lines_of(std::string_view text);

}  // namespace kadrune::tools
