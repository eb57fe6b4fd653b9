// The command line and the settings that replace built-in values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafiles/scramble.h"
#include "platform/outcome.h"

namespace kadrune {

struct CommandLine {
  std::string data_folder = ".";
  // The data folder holds plain sources, scrambled as they are read.
  bool plain_sources = false;
  // The file a transcript of the game is appended to, if any.
  std::optional<std::string> transcript_file;
  // Where every saved game is kept, each under a plain file name; none: names
  // are relative to the current folder and may hold folders.
  std::optional<std::string> save_folder;
  std::optional<std::string> pass_phrase;
  // Where the trace of the rules goes; none when not asked for.
  std::optional<std::string> trace_file;
  // Lines typed at the prompt that begin with a backslash are the
  // program's commands; --no-backslash hands them to the game.
  bool backslash_commands = true;
  // Go on with the game autosaved for this world instead of a new one.
  bool resume = false;
  // Whether the game is kept after every move (--autosave, --no-autosave);
  // none: when it is played at a terminal.
  std::optional<bool> autosave;
  bool show_help = false;
  bool show_version = false;
};

// kadrune [--data DIR] [--plain] [--save-dir DIR] [--trace FILE] [--transcript FILE]
//         [--no-backslash] [--resume] [--autosave | --no-autosave] [--help]
//         [--version] [--] [PASSPHRASE]
//
// -h is --help and -V is --version; --plain takes no value; --data, --save-dir, --trace and
// --transcript take the next word as their value whatever it looks like, or
// the value joined by '=' (--data=DIR); an empty value is refused; a later
// one wins. Any other word that begins with '-', except "-" alone, is
// refused; of --autosave and --no-autosave the later wins. "--" ends the
// options: every word after it is an operand. The one operand is the pass
// phrase; a second is refused. Options and the operand may come in any
// order. A command line that cannot be used is a failure whose reason (one
// line, no line end) names the first fault found.
Outcome<CommandLine> parse_command_line(const std::vector<std::string>& arguments);

// The line to print on standard error for a command line that cannot be
// used: "kadrune: ERROR; usage: kadrune [--data DIR] ...\n".
std::string command_line_error_message(const std::string& error);

std::string usage_text();

// A word of a command line as error messages show it: between single
// quotes, with control characters written as \xHH so that a message stays
// one line and never drives the terminal.
std::string quoted_argument(std::string_view word);

// KADRUNE_SCRAMBLE_KEY: 24 ASCII letters, or unset (null) for the built-in
// key.
Outcome<ScrambleKey> scramble_key_setting(const char* value);

// KADRUNE_DEBUG_DIGEST: decimal or 0x-hex, 0 to 65535, or unset for the
// built-in digest.
inline constexpr std::uint16_t DEFAULT_DEBUG_DIGEST = 0x4B1D;
Outcome<std::uint16_t> debug_digest_setting(const char* value);

}  // namespace kadrune
