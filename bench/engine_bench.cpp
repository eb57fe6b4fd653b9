// Micro-benchmarks of the engine's hot paths on the generated world at full
// capacity: every table full, room scripts and GP.DAT of 400 lines of 87
// characters.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/scramble.h"
#include "engine.h"
#include "platform/data_directory.h"
#include "platform/save_files.h"
#include "script/rule_evaluator.h"
#include "script/rule_index.h"
#include "script/script_table.h"
#include "shell/autosave.h"
#include "shell/play_image.h"
#include "shell/program_commands.h"
#include "shell/save_game.h"
#include "shell/undo_history.h"
#include "shell/turn_loop.h"
#include "text/normalize.h"
#include "world/game_clock.h"
#include "world/persons.h"

namespace kadrune {
namespace {

// Output goes nowhere; every line read gives the next of the given answers,
// round and round.
class BenchConsole : public Console {
 public:
  void write(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
  std::optional<std::string> read_line(std::size_t max_length) override {
    if (answers.empty()) return std::string();
    const std::string& answer = answers[next++ % answers.size()];
    return answer.substr(0, max_length);
  }
  std::optional<unsigned char> read_key() override { return '\n'; }
  void warn(std::string_view) override {}
  std::vector<std::string> answers;
  std::size_t next = 0;
};

// The saved games of the benchmarks go to a folder of their own, removed
// when the program ends.
struct SaveFolder {
  SaveFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kadrune-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~SaveFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
};

std::filesystem::path save_folder() {
  static const SaveFolder folder;
  return folder.path;
}

// The engine on the full world, started up: every table loaded, the player
// in the first room.
struct StartedEngine {
  StartedEngine() : data(KADRUNE_BENCH_WORLD), saves(save_folder()), engine(console, data, saves) {
    start_up(engine);
  }
  BenchConsole console;
  DiskDataDirectory data;
  DiskSaveFiles saves;
  Engine engine;
};

StartedEngine& started() {
  static StartedEngine* world = new StartedEngine();
  return *world;
}

// Typed lines of the walkthrough's kinds: one that makes a room rule fire,
// one that every rule passes over, the room's description.
const char* const TYPED[] = {"WAVE STUMP", "PLUGH", "LOOK"};

void BM_EvaluateRules(benchmark::State& state) {
  Engine& engine = started().engine;
  const char* typed = TYPED[state.range(0)];
  const RuleTable which = state.range(1) == 0 ? ROOM_SCRIPT : GENERAL_SCRIPT;
  // Each evaluation is a command of its own, with a fresh budget: one
  // spent would stop the rules at once.
  for (auto _ : state) {
    engine.start_command();
    evaluate_rules(engine, typed, which);
  }
  state.SetLabel(std::string(which == ROOM_SCRIPT ? "room table, " : "general table, ") + typed);
}
BENCHMARK(BM_EvaluateRules)->ArgsProduct({{0, 1, 2}, {0, 1}});

const char* const LINES[] = {"take the old lantern please", "rub planktwo", "x"};

void BM_NormalizeLine(benchmark::State& state) {
  const WordTables& words = started().engine.words;
  const char* line = LINES[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(normalize_line(words, line));
  state.SetLabel(line);
}
BENCHMARK(BM_NormalizeLine)->DenseRange(0, 2);

void BM_MapSynonyms(benchmark::State& state) {
  const WordTables& words = started().engine.words;
  for (auto _ : state) benchmark::DoNotOptimize(map_synonyms(words.synonyms, LINES[0]));
}
BENCHMARK(BM_MapSynonyms);

void BM_DropNoiseWords(benchmark::State& state) {
  const WordTables& words = started().engine.words;
  std::string mapped = map_synonyms(words.synonyms, LINES[0]);
  for (auto _ : state) benchmark::DoNotOptimize(drop_noise_words(words, mapped));
}
BENCHMARK(BM_DropNoiseWords);

void BM_CollapseSpaces(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(collapse_spaces("  GET   OLD  LANTERN   "));
}
BENCHMARK(BM_CollapseSpaces);

// One stored line of a script file, 87 characters and its line feed.
void BM_DescrambleLine(benchmark::State& state) {
  ScrambleKey key;
  std::string plain =
      "*PRI \"Mist curls along the ditches and beads every stem of grass with water.\"";
  plain.resize(87, ' ');
  std::string stored = scramble_text(plain + "\n", key);
  std::vector<char> line(stored.size() + 1);
  for (auto _ : state) {
    std::copy(stored.begin(), stored.end(), line.begin());
    line[stored.size()] = '\0';
    descramble_line(line.data(), key);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stored.size()));
}
BENCHMARK(BM_DescrambleLine);

// 50 persons of 15 stops, at a time when some of them move.
void BM_AdvancePersons(benchmark::State& state) {
  Engine& engine = started().engine;
  GameState saved = engine.state;
  engine.state.hour = 7;
  engine.state.minute = 28;
  for (auto _ : state) advance_persons(engine);
  engine.state = saved;
}
BENCHMARK(BM_AdvancePersons);

// A room file of 400 lines read, descrambled and stored, and the index of
// its rules that the first scan of the room works out: three rooms in turn,
// so that every load reads its file rather than taking back the room left
// last.
void BM_RoomLoad(benchmark::State& state) {
  Engine& engine = started().engine;
  const std::string rooms[] = {"27.DAT", "28.DAT", "29.DAT"};
  std::size_t i = 0;
  for (auto _ : state) {
    load_room_script(engine, rooms[i++ % 3]);
    engine.room_rules.refresh(engine.room_script, engine.room_script.count);
  }
  load_room_script(engine, "27.DAT");
  state.SetBytesProcessed(static_cast<std::int64_t>(
      state.iterations() *
      std::filesystem::file_size(std::filesystem::path(KADRUNE_BENCH_WORLD) / "27.DAT")));
}
BENCHMARK(BM_RoomLoad);

// The same room again: the file has not changed, and is not read.
void BM_RoomLoadUnchanged(benchmark::State& state) {
  Engine& engine = started().engine;
  load_room_script(engine, "27.DAT");
  for (auto _ : state) load_room_script(engine, "27.DAT");
}
BENCHMARK(BM_RoomLoadUnchanged);

void BM_Save(benchmark::State& state) {
  StartedEngine& world = started();
  world.console.answers = {"BENCH"};
  for (auto _ : state) save_game(world.engine);
  world.console.answers.clear();
}
BENCHMARK(BM_Save);

void BM_Restore(benchmark::State& state) {
  StartedEngine& world = started();
  world.console.answers = {"BENCH"};
  save_game(world.engine);
  for (auto _ : state) restore_game(world.engine);
  world.console.answers.clear();
}
BENCHMARK(BM_Restore);

// Whole turns of the walkthrough, in process: moves, takes and drops, waits
// and the rules that fire, with the room loads that the moves bring.
void BM_PlayTurn(benchmark::State& state) {
  BenchConsole console;
  std::ifstream walkthrough(KADRUNE_BENCH_WALKTHROUGH);
  for (std::string line; std::getline(walkthrough, line);) console.answers.push_back(line);
  DiskDataDirectory data(KADRUNE_BENCH_WORLD);
  DiskSaveFiles saves(save_folder());
  auto engine = std::make_unique<Engine>(console, data, saves);
  start_up(*engine);
  for (auto _ : state) play_turn(*engine);
}
BENCHMARK(BM_PlayTurn);

// A level of undo taken at full capacity with the levels full, after a
// move that changed the clock (range 0), and one that also moved an item
// and a person and set a flag (range 1), as the walkthrough's moves do.
void BM_TakeUndoLevel(benchmark::State& state) {
  Engine& engine = started().engine;
  const std::string before = capture_play_image(engine);
  UndoHistory history;
  history.start(engine);
  const bool records = state.range(0) == 1;
  std::size_t i = 0;
  auto move = [&] {
    clock_tick(engine.state);
    if (!records) return;
    engine.items.records[i % MAX_ITEMS].location ^= 1;
    engine.persons.records[i % MAX_PERSONS].location ^= 1;
    engine.puzzles.records[i % MAX_PUZZLE_FLAGS].value ^= 1;
    ++i;
  };
  const std::string line = "WAVE STUMP";
  for (std::size_t level = 0; level < UndoHistory::LEVELS; ++level) {
    move();
    history.take(engine, line);
  }
  for (auto _ : state) {
    move();
    history.take(engine, line);
  }
  state.SetLabel(records ? "clock, an item, a person and a flag" : "the clock");
  if (!restore_play_image(engine, before).ok()) state.SkipWithError("the image does not restore");
}
BENCHMARK(BM_TakeUndoLevel)->DenseRange(0, 1);

// Whole turns of the walkthrough as BM_PlayTurn plays them, with the
// program's commands and their levels of undo.
void BM_PlayTurnWithUndo(benchmark::State& state) {
  BenchConsole console;
  std::ifstream walkthrough(KADRUNE_BENCH_WALKTHROUGH);
  for (std::string line; std::getline(walkthrough, line);) console.answers.push_back(line);
  DiskDataDirectory data(KADRUNE_BENCH_WORLD);
  DiskSaveFiles saves(save_folder());
  auto engine = std::make_unique<Engine>(console, data, saves);
  ProgramCommands program(*engine);
  start_up(*engine);
  for (auto _ : state) play_turn(*engine, &program);
}
BENCHMARK(BM_PlayTurnWithUndo);

// The autosave written after a move at full capacity, all or nothing under
// its lock, in the temporary folder (TMPDIR): what a move at a
// terminal pays on top of the turn (piped input without --autosave pays
// nothing). Each write is of another image, as after a move.
void BM_AutosaveWrite(benchmark::State& state) {
  Engine& engine = started().engine;
  DiskSaveFiles folder(save_folder(), true);
  Autosave autosave(folder, "fen-0123456789abcdef", KADRUNE_BENCH_WORLD, "",
                    [&](const std::string& text) { state.SkipWithError(text.c_str()); });
  std::string image = capture_play_image(engine);
  autosave.at_prompt(image);
  for (auto _ : state) {
    clock_tick(engine.state);
    put_play_image_header(engine, image);
    autosave.at_prompt(image);
  }
  state.SetLabel(std::to_string(image.size()) + " bytes of image");
}
BENCHMARK(BM_AutosaveWrite);

}  // namespace
}  // namespace kadrune

BENCHMARK_MAIN();
