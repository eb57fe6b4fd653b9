/*
 * Turns the program's arguments and two environment settings into checked values, or into a
 * Failure whose text can be shown to the user. parse_command_line walks the words once, left to
 * right, and stops at the first one it refuses; command_line_error_message then wraps that reason
 * in the program's name and the synopsis. The two setting functions take the variable's text, or
 * null when it is unset, so they read no environment themselves. Nothing here opens a file or
 * checks that a folder exists.
 */
#include "shell/settings.h"

#include <utility>

namespace kadrune {

namespace {

// Shared by the error message and the usage text. A new option needs a place here, in the chain of
// parse_command_line and in the list of usage_text.
constexpr std::string_view SYNOPSIS =
    "kadrune [--data DIR] [--plain] [--save-dir DIR] [--trace FILE] [--transcript FILE] "
    "[--no-backslash] [--resume] [--autosave | --no-autosave] [--help] [--version] [--] "
    "[PASSPHRASE]";

// A word that is read as an option: it begins with '-' and is not "-" alone.
bool looks_like_option(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

// The value of an option that takes one, when arguments[i] is that option:
// what follows '=' in the same word, or else the next word (which is used
// up), or else empty. None when arguments[i] is another option.
std::optional<std::string> value_of(std::string_view option,
                                    const std::vector<std::string>& arguments, std::size_t& i) {
  const std::string& word = arguments[i];
  // i has not moved when none is returned, so the caller can try one option after another on the
  // same word.
  if (!word.starts_with(option)) return std::nullopt;
  if (word.size() == option.size()) {
    // The next word is taken whatever it looks like: "--data --plain" names a folder called
    // "--plain". With no word left the value is empty, which the caller refuses.
    return i + 1 < arguments.size() ? arguments[++i] : std::string();
  }
  // The word is longer than the option here, so the index is in range. A longer name that merely
  // begins alike, such as "--database" against "--data", has no '=' at that place and is turned
  // away.
  if (word[option.size()] != '=') return std::nullopt;
  return word.substr(option.size() + 1);
}

}  // namespace

// A later refusal outweighs anything accepted before it: "--help --bogus" gives a failure, not the
// help. An option given twice keeps its last value.
Outcome<CommandLine> parse_command_line(const std::vector<std::string>& arguments) {
  CommandLine line;
  auto refuse = [](std::string error) { return Failure{std::move(error)}; };
  bool options_ended = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // A lone "-" and an empty argument both count as the pass phrase. After "--" every word does,
    // so "-- --help" makes "--help" the pass phrase.
    if (options_ended || !looks_like_option(word)) {
      if (line.pass_phrase) {
        return refuse("extra argument " + quoted_argument(word) + " (one pass phrase at most)");
      }
      line.pass_phrase = word;
    } else if (word == "--") {
      options_ended = true;
    } else if (word == "--help" || word == "-h") {
      line.show_help = true;
    } else if (word == "--version" || word == "-V") {
      line.show_version = true;
    } else if (word == "--no-backslash") {
      line.backslash_commands = false;
    } else if (word == "--plain") {
      line.plain_sources = true;
    } else if (word == "--resume") {
      line.resume = true;
    } else if (word == "--autosave" || word == "--no-autosave") {
      // One field serves both switches, so the later of the two wins; when neither is given it
      // keeps its initial value.
      line.autosave = word == "--autosave";
    } else if (std::optional<std::string> folder = value_of("--data", arguments, i)) {
      // value_of may move i on to the value's word, and the loop's own step then passes it. word
      // still refers to the option.
      if (folder->empty()) return refuse("--data needs a folder");
      line.data_folder = *folder;
    } else if (std::optional<std::string> saves = value_of("--save-dir", arguments, i)) {
      if (saves->empty()) return refuse("--save-dir needs a folder");
      line.save_folder = *saves;
    } else if (std::optional<std::string> file = value_of("--trace", arguments, i)) {
      if (file->empty()) return refuse("--trace needs a file");
      line.trace_file = *file;
    } else if (std::optional<std::string> transcript = value_of("--transcript", arguments, i)) {
      if (transcript->empty()) return refuse("--transcript needs a file name");
      line.transcript_file = *transcript;
    } else if (word.starts_with("--help=") || word.starts_with("--version=") ||
               word.starts_with("--plain=") || word.starts_with("--resume=") ||
               word.starts_with("--autosave=") || word.starts_with("--no-autosave=")) {
      // Reached because the tests above want the bare word: "--help=x" is reported as "--help
      // takes no value" instead of as an unknown option.
      return refuse(word.substr(0, word.find('=')) + " takes no value");
    } else {
      return refuse("unknown option " + quoted_argument(word));
    }
  }
  return line;
}

std::string command_line_error_message(const std::string& error) {
  // The reason is set in mid-sentence, so it should carry no full stop or line break of its own.
  return "kadrune: " + error + "; usage: " + std::string(SYNOPSIS) + "\n";
}

std::string usage_text() {
  return "Usage: " + std::string(SYNOPSIS) +
         "\n"
         "Plays the text adventure whose data files are in DIR (default: the\n"
         "current folder). Saved games are kept relative to the current folder;\n"
         "the autosave in $XDG_STATE_HOME/kadrune (default ~/.local/state/kadrune).\n"
         "\n"
         "  --data DIR         read the game's data files from DIR (also --data=DIR)\n"
         "  --plain            the data files are plain sources, not yet scrambled:\n"
         "                     play them as they stand, as kadrune-pack would pack them\n"
         "  --save-dir DIR     keep every saved game in DIR, under a plain file name\n"
         "                     (also --save-dir=DIR)\n"
         "  --trace FILE       write to FILE which rules were tested and fired, and why\n"
         "                     not (also --trace=FILE)\n"
         "  --transcript FILE  append everything the game shows, and each typed line,\n"
         "                     to FILE as plain text (also --transcript=FILE)\n"
         "  --no-backslash     hand a typed line that begins with \\ to the game, as\n"
         "                     any other, instead of taking it for \\undo, \\help, ...\n"
         "  --resume           go on with the game autosaved for this world\n"
         "  --autosave         keep the game after every move even when the input is\n"
         "                     not a terminal (at a terminal it always is)\n"
         "  --no-autosave      keep no autosave, not even at a terminal\n"
         "  -h, --help         show this text\n"
         "  -V, --version      show the engine's version\n"
         "  --                 end of options; the next argument is the pass phrase,\n"
         "                     even when it begins with '-'\n"
         "  PASSPHRASE         unlocks the debug commands when its digest matches\n"
         "\n"
         "Settings:\n"
         "  XDG_STATE_HOME         the folder whose kadrune folder keeps the autosaves\n"
         "  KADRUNE_SCRAMBLE_KEY   the 24-letter key the data files are scrambled with\n"
         "  KADRUNE_DEBUG_DIGEST   the digest that unlocks the debug commands\n"
         "                         (decimal or 0x-hex)\n";
}

// Makes an argument fit to show in an error line. Control bytes become hex escapes, so that they
// cannot drive the terminal: byte 0x1B has the halves 1 and 11 and is shown as \x1B. Bytes from
// 0x80 up pass unchanged, which keeps UTF-8 text readable.
std::string quoted_argument(std::string_view word) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string shown = "'";
  for (char c : word) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown + "'";
}

Outcome<ScrambleKey> scramble_key_setting(const char* value) {
  // Only an unset variable gives the default key. A value that does not parse is refused, so a
  // mistyped key is reported instead of being silently replaced.
  if (value == nullptr) return ScrambleKey();
  std::optional<ScrambleKey> key = ScrambleKey::parse(value);
  if (!key) return Failure{"KADRUNE_SCRAMBLE_KEY must be exactly 24 ASCII letters"};
  return *key;
}

Outcome<std::uint16_t> debug_digest_setting(const char* value) {
  if (value == nullptr) return DEFAULT_DEBUG_DIGEST;
  std::string text(value);
  int base = 10;
  std::size_t start = 0;
  // More than two characters are required, so a bare "0x" stays decimal and fails at the 'x'. A
  // leading zero alone does not change the base: "010" is ten.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    start = 2;
  }
  unsigned long number = 0;
  // False at the start only for an empty text, which would otherwise pass as 0.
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
    // Checked after every digit, so the loop ends at the first value too large and number cannot
    // overflow however long the text is. "65536" reaches 6553 * 10 + 6 and is refused; "0xFFFF"
    // ends at 65535 and passes, which also makes the narrowing cast below exact.
    if (number > 0xFFFF) ok = false;
  }
  if (!ok)
    return Failure{"KADRUNE_DEBUG_DIGEST must be a number from 0 to 65535 (decimal or 0x-hex)"};
  return static_cast<std::uint16_t>(number);
}

}  // namespace kadrune
