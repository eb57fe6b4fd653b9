// Fixture worlds for tests: plain text files from the repository, scrambled
// into a temporary folder by the engine's own scrambler, and a way to play a
// whole game in that folder through a scripted console.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine.h"
#include "support/failing_disk.h"
#include "support/files.h"

namespace kadrune::testing {

using PlainFiles = std::map<std::string, std::string>;

class FixtureWorld {
 public:
  // The files of tests/fixtures/<name>, each scrambled under its own name.
  explicit FixtureWorld(const std::string& fixture_name);
  // A world given file by file, as plain text.
  explicit FixtureWorld(const PlainFiles& plain_files);

  // Adds or replaces one file, given as plain text.
  void put(const std::string& name, const std::string& plain);
  // Writes bytes exactly as given (a file already scrambled, or damaged).
  void put_raw(const std::string& name, const std::string& bytes);
  void remove(const std::string& name);
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TempFolder folder_;
};

// An engine on a world, for tests of single operations: nothing is loaded
// until the test calls the loaders.
// The data folder fails where the faults say (by default nowhere).
struct EngineInWorld {
  explicit EngineInWorld(const FixtureWorld& world, std::string input = {},
                         FailingDataDirectory::Faults faults = {})
      : console(std::move(input)),
        data(world.folder(), std::move(faults)),
        saves(world.folder()),
        engine(console, data, saves) {}
  ScriptedConsole console;
  FailingDataDirectory data;
  DiskSaveFiles saves;  // saved games go to the world's folder
  Engine engine;
};

// Fills a script table with the given lines, each ended by a line feed as a
// loaded line is.
void set_script(ScriptTable& table, const std::vector<std::string>& lines);

// What the console printed since the last call.
std::string take_output(const ScriptedConsole& console, std::size_t& seen);

struct GameRun {
  std::string output;
  std::string warnings;
  int exit_code = -1;
};

// Plays a whole game in the world with the given typed input. The hook, if
// any, runs before every read with the number of reads made so far.
// Saved games go to the world's folder.
GameRun play(const FixtureWorld& world, const std::string& input, EngineOptions options = {},
             std::function<void(int)> hook = {});

}  // namespace kadrune::testing
