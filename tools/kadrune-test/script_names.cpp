/*
 * Loads the world's flag, item and person tables into an engine made for this alone, then looks up
 * the name in each state check of the script. A table becomes a plain list of names, or nothing
 * when loading it fails, and checks against a missing list are passed over. The engine is dropped
 * on return, so the game later starts from one that these loads have not touched.
 */
#include "script_names.h"

#include <memory>
#include <optional>

#include "engine.h"
#include "name_suggestion.h"
#include "platform/console.h"
#include "platform/save_files.h"
#include "script/puzzle_flags.h"
#include "world/items.h"
#include "world/persons.h"
#include "world/text_field.h"

namespace kadrune::walkthrough {

namespace {

template <typename Records>
std::vector<std::string> names_of(const Records& records, std::int16_t count) {
  std::vector<std::string> names;
  for (std::int16_t i = 0; i < count; ++i) names.emplace_back(field_text(records[i].name));
  return names;
}

// The names of one table as the engine loads it; none when it cannot be.
template <typename Load>
std::optional<std::vector<std::string>> loaded_names(Load load) {
  // Only a StartupError counts as a table that cannot be loaded; other exceptions go on to the
  // caller.
  try {
    return load();
  } catch (const StartupError&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<std::string> unknown_names(tools::WorldFolder& world, const Script& script,
                                       std::string_view label) {
  ScriptedConsole console;  // the loaders' notes are told again by the game
  DiskSaveFiles saves;      // never used: nothing is played
  EngineOptions options;
  options.key = world.key();
  auto engine = std::make_unique<Engine>(console, world, saves, options);
  Engine& e = *engine;
  const auto flags = loaded_names([&] {
    load_puzzle_flags(e);
    return names_of(e.puzzles.records, e.puzzles.puzzle_flag_count);
  });
  const auto items = loaded_names([&] {
    load_items(e, e.items);
    return names_of(e.items.records, e.items.item_count);
  });
  const auto persons = loaded_names([&] {
    load_persons(e, e.persons);
    return names_of(e.persons.records, e.persons.person_count);
  });

  std::vector<std::string> faults;
  for (const Step& step : script.steps) {
    for (const Check& check : step.checks) {
      const std::optional<std::vector<std::string>>* names = nullptr;
      std::string_view what;
      if (check.kind == Check::Kind::Flag) {
        names = &flags;
        what = "flag";
      } else if (check.kind == Check::Kind::Item) {
        names = &items;
        what = "item";
      } else if (check.kind == Check::Kind::Person) {
        names = &persons;
        what = "person";
      } else {
        continue;
      }
      // A missing table differs from an empty one: with a table of no records, every name checked
      // is a fault.
      if (!names->has_value()) continue;
      const std::vector<std::string>& known = **names;
      // The comparison is exact, so a name in the wrong case is unknown.
      if (std::find(known.begin(), known.end(), check.text) != known.end()) continue;
      faults.push_back(std::string(label) + ":" + std::to_string(check.line) + ": " +
                       std::string(what) + ": the world has no " + std::string(what) + " " +
                       check.text + tools::did_you_mean(check.text, known));
    }
  }
  return faults;
}

}  // namespace kadrune::walkthrough
