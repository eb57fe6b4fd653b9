// The command line and the settings: the input is the arguments, separated
// by NUL bytes; the first two words are also tried as the two settings, and
// every word as a save name in a save folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/save_files.h"
#include "shell/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  Outcome<CommandLine> line = parse_command_line(words);
  if (!line) (void)command_line_error_message(line.reason());
  DiskSaveFiles confined("/nonexistent/kadrune-save-folder", true);
  for (const std::string& word : words) {
    (void)quoted_argument(word);
    (void)confined.check_name(word);
  }
  (void)scramble_key_setting(words[0].c_str());
  if (words.size() > 1) (void)debug_digest_setting(words[1].c_str());
  return 0;
}
