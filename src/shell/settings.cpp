#include "shell/settings.h"

namespace kadrune {

CommandLine parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool options_ended = false;
  auto take_phrase = [&](const std::string& word) {
    if (!line.pass_phrase) line.pass_phrase = word;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (options_ended) {
      take_phrase(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--help") {
      line.show_help = true;
    } else if (word == "--version") {
      line.show_version = true;
    } else if (word == "--data") {
      if (i + 1 >= arguments.size()) {
        line.error = "--data needs a folder";
        return line;
      }
      line.data_folder = arguments[++i];
    } else if (word.rfind("--data=", 0) == 0) {
      line.data_folder = word.substr(7);
    } else {
      take_phrase(word);
    }
  }
  if (line.data_folder.empty()) line.error = "--data needs a folder";
  return line;
}

std::string usage_text() {
  return "Usage: kadrune [--data DIR] [--help] [--version] [--] [PASSPHRASE]\n"
         "Plays the text adventure whose data files are in DIR (default: the\n"
         "current folder). Saved games are kept relative to the current folder.\n"
         "\n"
         "  --data DIR   read the game's data files from DIR\n"
         "  --help       show this text\n"
         "  --version    show the engine's version\n"
         "  --           end of options; the next argument is the pass phrase\n"
         "  PASSPHRASE   unlocks the debug commands when its digest matches\n"
         "\n"
         "Settings:\n"
         "  KADRUNE_SCRAMBLE_KEY   the 24-letter key the data files are scrambled with\n"
         "  KADRUNE_DEBUG_DIGEST   the digest that unlocks the debug commands\n"
         "                         (decimal or 0x-hex)\n";
}

KeySetting scramble_key_setting(const char* value) {
  KeySetting setting;
  if (value == nullptr) return setting;
  std::optional<ScrambleKey> key = ScrambleKey::parse(value);
  if (!key) {
    setting.error = "KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters";
    return setting;
  }
  setting.key = *key;
  return setting;
}

DigestSetting debug_digest_setting(const char* value) {
  DigestSetting setting;
  if (value == nullptr) return setting;
  std::string text(value);
  int base = 10;
  std::size_t start = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  unsigned long number = 0;
  bool ok = start < text.size();
  for (std::size_t i = start; ok && i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      ok = false;
      break;
    }
    number = number * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    if (number > 0xFFFF) ok = false;
  }
  if (!ok) {
    setting.error = "KADRUNE_DEBUG_DIGEST must be a number from 0 to 65535 (decimal or 0x-hex)";
    return setting;
  }
  setting.digest = static_cast<std::uint16_t>(number);
  return setting;
}

}  // namespace kadrune
