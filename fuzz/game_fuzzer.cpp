// A whole game on an arbitrary world and arbitrary typed input. The input's
// sections are, in order, the plain text of Total.DAT, Init.DAT, Puzzle.DAT,
// Item.DAT, Person.DAT, General.DAT, Trash.DAT, GP.DAT, Color.DAT, 27.DAT,
// 28.DAT, 29.DAT and a text page PAGE, then the typed input. A file whose
// section is missing is the sample world's; a section that is "~" alone
// leaves the file out. The world lies in a real folder, read through the
// engine's own data folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "datafiles/scramble.h"
#include "fuzz_world.h"
#include "shell/debug_commands.h"
#include "shell/turn_loop.h"

namespace {

const char* const FILES[] = {"Total.DAT",   "Init.DAT",  "Puzzle.DAT", "Item.DAT",  "Person.DAT",
                             "General.DAT", "Trash.DAT", "GP.DAT",     "Color.DAT", "27.DAT",
                             "28.DAT",      "29.DAT",    "PAGE"};

// One folder for the whole run, emptied before every input and removed at
// the end.
struct WorldFolder {
  WorldFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kadrune-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~WorldFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  WorldFolder(const WorldFolder&) = delete;
  WorldFolder& operator=(const WorldFolder&) = delete;
  std::filesystem::path path;
};

const std::filesystem::path& world_folder() {
  static const WorldFolder folder;
  return folder.path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  std::vector<std::string> parts = fuzzing::sections(data, size);
  const std::filesystem::path& folder = world_folder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove(entry.path());
  }
  std::map<std::string, std::string> world = fuzzing::sample_world();
  for (std::size_t i = 0; i < std::size(FILES) && i < parts.size(); ++i) {
    if (parts[i] == "~") {
      world.erase(FILES[i]);
    } else {
      world[FILES[i]] = parts[i];
    }
  }
  EngineOptions options;
  options.pass_phrase = std::string(fuzzing::PASS_PHRASE);
  options.debug_digest = pass_digest(fuzzing::PASS_PHRASE);
  options.turn_steps = fuzzing::FUZZ_TURN_STEPS;
  for (const auto& [name, plain] : world) {
    std::ofstream(folder / name, std::ios::binary) << scramble_text(plain, options.key);
  }
  std::string typed = parts.size() > std::size(FILES) ? parts[std::size(FILES)] : "look\n";
  ScriptedConsole console(typed);
  DiskDataDirectory disk(folder);
  fuzzing::MemorySaveFiles saves;
  Engine engine(console, disk, saves, options);
  run_game(engine);
  return 0;
}
