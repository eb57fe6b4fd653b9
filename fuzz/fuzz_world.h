// What the fuzz targets share: a data folder and saved-game files held in
// memory, the sample world as plain text, the sections of an input, and an
// engine on a world that plays from scripted input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine.h"

namespace kadrune::fuzzing {

// A data folder in memory. Names are matched as on disk: exactly first, then
// without regard to case in name order; a name with a folder in it names
// nothing.
class MemoryDataDirectory : public DataDirectory {
 public:
  void put(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  void remove(const std::string& name) { files_.erase(name); }
  bool exists(std::string_view name) override { return find(name) != nullptr; }
  Outcome<std::unique_ptr<ByteSource>> open(std::string_view name) override;
  std::string describe() const override { return "the fuzzed world"; }

 private:
  const std::string* find(std::string_view name) const;
  std::map<std::string, std::string> files_;
};

// Saved-game files in memory: a set is written whole or not at all, and a
// name may hold folders, as on disk without --save-dir.
class MemorySaveFiles : public SaveFiles {
 public:
  void put(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  Outcome<std::string> read(const std::string& name) override;
  bool exists(const std::string& name) override { return files_.count(name) != 0; }
  std::optional<std::string> case_twin(const std::string& name) override;
  Status write_all(const std::string& name,
                   const std::vector<std::pair<std::string, std::string>>& files) override;

 private:
  std::map<std::string, std::string> files_;
};

// The sample world's files by name, as plain text from the source tree.
const std::map<std::string, std::string>& sample_world();

// The input cut at every line that holds "%%" alone; the separator lines
// belong to no section.
std::vector<std::string> sections(const std::uint8_t* data, std::size_t size);

// The pass phrase that unlocks the debug commands in every fuzzed game.
inline constexpr std::string_view PASS_PHRASE = "FUZZ";
// The steps of a turn's budget in the fuzzers: enough for every path of the
// rules, and a runaway turn stops in a millisecond or so.
inline constexpr long FUZZ_TURN_STEPS = 100000;

// An engine on a world in memory (the sample world unless a target changes
// it) with the debug commands unlocked; the input is what the player types.
struct FuzzGame {
  explicit FuzzGame(std::string input);
  // Puts a file of the world, given as plain text: it is scrambled first.
  void put_plain(const std::string& name, std::string_view plain);

  ScriptedConsole console;
  MemoryDataDirectory data;
  MemorySaveFiles saves;
  Engine engine;
};

}  // namespace kadrune::fuzzing
