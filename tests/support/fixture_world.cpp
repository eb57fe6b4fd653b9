/*
 * Builds a world by scrambling plain files into a temporary folder, then plays a game there from
 * scripted input. Both constructors go through put, which scrambles and hands over to put_raw, the
 * one place that writes. Saved games land in the same folder, so a later play in the same world
 * finds them.
 */
#include "support/fixture_world.h"

#include <memory>

#include "shell/turn_loop.h"

namespace kadrune::testing {

FixtureWorld::FixtureWorld(const std::string& fixture_name) {
  std::filesystem::path source = std::filesystem::path(KADRUNE_FIXTURES_DIR) / fixture_name;
  for (const auto& entry : std::filesystem::directory_iterator(source)) {
    if (entry.is_regular_file()) {
      put(entry.path().filename().string(), read_file(entry.path()));
    }
  }
}

FixtureWorld::FixtureWorld(const PlainFiles& plain_files) {
  for (const auto& [name, text] : plain_files) put(name, text);
}

void FixtureWorld::put(const std::string& name, const std::string& plain) {
  put_raw(name, scramble_text(plain, ScrambleKey()));
}

void FixtureWorld::put_raw(const std::string& name, const std::string& bytes) {
  write_file(folder() / name, bytes);
}

void FixtureWorld::remove(const std::string& name) { std::filesystem::remove(folder() / name); }

void set_script(ScriptTable& table, const std::vector<std::string>& lines) {
  // Restarts the count, so the new lines overwrite from the first slot; slots past the new count
  // keep their old text.
  table.count = 0;
  for (const std::string& line : lines)
    table.lines[static_cast<std::size_t>(table.count++)] = line + "\n";
}

std::string take_output(const ScriptedConsole& console, std::size_t& seen) {
  // The caller keeps seen between calls: with 10 characters seen and 25 printed, this returns the
  // last 15 and sets seen to 25.
  std::string fresh = console.output().substr(seen);
  seen = console.output().size();
  return fresh;
}

GameRun play(const FixtureWorld& world, const std::string& input, EngineOptions options,
             std::function<void(int)> hook) {
  ScriptedConsole console(input);
  if (hook) console.on_read(std::move(hook));
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(world.folder());
  // Created last, so the engine is destroyed before the console and folders it was given.
  auto engine = std::make_unique<Engine>(console, data, saves, std::move(options));
  GameRun run;
  run.exit_code = run_game(*engine);
  run.output = console.output();
  run.warnings = console.warnings();
  return run;
}

}  // namespace kadrune::testing
