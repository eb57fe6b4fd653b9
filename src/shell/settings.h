// The command line and the settings that replace built-in values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/scramble.h"

namespace kadrune {

struct CommandLine {
  std::string data_folder = ".";
  std::optional<std::string> pass_phrase;
  bool show_help = false;
  bool show_version = false;
  std::string error;  // set when the command line cannot be used
};

// kadrune [--data DIR] [--help] [--version] [--] [PASSPHRASE]. Anything that
// is not one of the options is the pass phrase; only the first counts, and
// "--" ends the options.
CommandLine parse_command_line(const std::vector<std::string>& arguments);

std::string usage_text();

// KADRUNE_SCRAMBLE_KEY: 24 ASCII letters, or unset for the built-in key.
struct KeySetting {
  ScrambleKey key;
  std::string error;
};
KeySetting scramble_key_setting(const char* value);

// KADRUNE_DEBUG_DIGEST: decimal or 0x-hex, 0 to 65535, or unset for the
// built-in digest.
inline constexpr std::uint16_t DEFAULT_DEBUG_DIGEST = 0x4B1D;
struct DigestSetting {
  std::uint16_t digest = DEFAULT_DEBUG_DIGEST;
  std::string error;
};
DigestSetting debug_digest_setting(const char* value);

}  // namespace kadrune
