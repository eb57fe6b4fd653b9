#include "shell/turn_loop.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "datafiles/color_file.h"
#include "datafiles/scramble_check.h"
#include "datafiles/word_list_files.h"
#include "engine.h"
#include "script/puzzle_flags.h"
#include "script/room_entry.h"
#include "script/rule_evaluator.h"
#include "script/script_table.h"
#include "shell/builtin_commands.h"
#include "shell/debug_commands.h"
#include "shell/game_keeper.h"
#include "shell/play_image.h"
#include "shell/program_commands.h"
#include "world/game_clock.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

namespace {

// Every data file the game needs is looked for before anything is shown, so
// that a broken installation names all its missing files at once. A name
// that is there but holds no file (a folder, a pipe, a link to a device) is
// told as what it is.
void check_required_files(Engine& engine) {
  std::string missing;
  std::string not_files;
  const std::string folder = engine.data.describe();
  for (const DataFileEntry& file_info : DATA_FILES) {
    if (!file_info.required || engine.data.exists(file_info.name)) continue;
    if (std::optional<std::string> what = engine.data.kind_of_entry(file_info.name)) {
      if (!not_files.empty()) not_files += "; ";
      not_files += std::string(file_info.name) + " in " + folder + " is " + *what + ", not a file";
    } else {
      if (!missing.empty()) missing += ", ";
      missing += file_info.name;
    }
  }
  std::string problems;
  if (!missing.empty()) {
    problems = "missing data file" +
               std::string(missing.find(',') == std::string::npos ? "" : "s") + " in " + folder +
               ": " + missing;
  }
  if (!not_files.empty()) problems += (problems.empty() ? "" : "; ") + not_files;
  if (!problems.empty()) throw StartupError(problems);
}

void take_quoted_text(Engine& engine) {
  const std::string& line = engine.input_line;
  std::size_t open = line.find('"');
  if (open == std::string::npos) {
    engine.quoted_text.clear();
    return;
  }
  std::size_t close = line.find('"', open + 1);
  engine.quoted_text =
      line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
}

// The quotes play no part: a comma inside them splits the line too.
void split_at_comma(Engine& engine) {
  std::size_t comma = engine.input_line.find(',');
  if (comma == std::string::npos) {
    engine.pending_input.clear();
    return;
  }
  engine.pending_input = engine.input_line.substr(comma + 1);
  engine.input_line.resize(comma);
}

void show_prompt(Engine& engine) {
  const CommandPrompt prompt = command_prompt(engine.state);
  engine.print_control(engine.colors.status);
  engine.print(prompt.status);
  engine.print_control(engine.colors.highlight);
  engine.print(prompt.mark);
  engine.print_control(engine.colors.input);
}

// A line typed at the prompt that is the program's is carried out, and the
// prompt shown again. The keeper is handed the game before the prompt is
// shown: the game is kept as it stands where it waits.
void obtain_line(Engine& engine, ProgramCommands* program, GameKeeper* keeper) {
  if (engine.pending_input.empty()) {
    if (program != nullptr) program->at_prompt();
    std::optional<std::string> line;
    do {
      if (keeper != nullptr) {
        keeper->at_prompt(program != nullptr ? program->history().image()
                                             : capture_play_image(engine));
      }
      show_prompt(engine);
      line = engine.read_command();
      if (!line) engine.end_of_input();
    } while (program != nullptr && program->run(*line));
    engine.input_line = std::move(*line);
  } else {
    engine.input_line = engine.pending_input;
  }
  // Every turn has a budget of its own, a turn of a comma queue too.
  engine.start_command();
  engine.print_control(engine.colors.normal);
}

// A room left and re-entered within one turn counts as no change.
void handle_room_change(Engine& engine, std::int16_t old_room) {
  if (engine.state.room == old_room) return;
  enter_current_room(engine);
  if (!engine.visited(engine.state.room)) {
    engine.mark_visited(engine.state.room);
    engine.print("\n");
    evaluate_rules(engine, "LOOK", ROOM_SCRIPT);
  }
}

// Everything start-up reads from the world before its first room: the
// files checked, the colours and the tables. Only a new game's start shows
// anything, and runs the start-up script.
void load_world(Engine& engine, bool new_game) {
  check_required_files(engine);
  check_scrambling(engine);
  // A failing disk access already comes back as a failed file operation on
  // this platform, so there is no disk-error handler to install.
  engine.debug_enabled = engine.options.pass_phrase &&
                         debug_unlocked(*engine.options.pass_phrase, engine.options.debug_digest);
  engine.colors = load_screen_colors(engine);
  if (new_game) engine.print_control(engine.colors.normal);
  engine.default_save_name = "KADRUNE";
  engine.input_line.clear();
  engine.pending_input.clear();

  engine.room_total = load_room_total(engine);
  engine.start_command();
  if (new_game) run_init_script(engine, catalogue_entry(DataFileKind::InitScript).name);
  load_puzzle_flags(engine);
  load_items(engine, engine.items);
  load_persons(engine, engine.persons);
  load_synonyms(engine, engine.words.synonyms);
  load_noise_words(engine, engine.words.noise_words);
  load_general_script(engine);
}

}  // namespace

CommandPrompt command_prompt(std::string_view room_name, std::string_view time_text) {
  std::string line;
  line.reserve(room_name.size() + time_text.size() + 4);
  line.append("\n").append(room_name).append(" - ").append(time_text);
  return CommandPrompt{std::move(line), "\n>"};
}

CommandPrompt command_prompt(const GameState& state) {
  return command_prompt(state.room_name_text(), format_game_time(state));
}

void start_up(Engine& engine) {
  load_world(engine, true);

  // alive and room_name keep what the start-up script gave them.
  GameState& s = engine.state;
  s.carried_weight = 0;
  s.moves = 0;
  s.insanity = 0;
  engine.jive_mode = false;
  s.hour = 5;
  s.minute = 24;
  s.day = 0;
  s.points = 0;
  s.room = FIRST_ROOM;

  engine.start_command();
  enter_current_room(engine);
  evaluate_rules(engine, "LOOK", ROOM_SCRIPT);
  engine.mark_visited(FIRST_ROOM);
}

Status resume_game(Engine& engine, std::string_view image) {
  // An image that is not whole changes nothing, not even the tables.
  if (Status whole = check_play_image(image); !whole) return whole;
  load_world(engine, false);
  return restore_play_image(engine, image);
}

namespace {

// The part of a turn from its prompt on.
void play_from_prompt(Engine& engine, ProgramCommands* program, GameKeeper* keeper) {
  obtain_line(engine, program, keeper);
  take_quoted_text(engine);
  split_at_comma(engine);
  engine.input_line = normalize_line(engine.words, engine.input_line);
  recompute_carried_weight(engine);

  try_builtin_commands(engine);
  if (engine.handled == 0) {
    std::int16_t old_room = engine.state.room;
    evaluate_rules(engine, engine.input_line, ROOM_SCRIPT);
    evaluate_rules(engine, engine.input_line, GENERAL_SCRIPT);
    handle_room_change(engine, old_room);
  }
  // Rules the budget stopped end their typed line: what follows its comma
  // is dropped.
  if (engine.budget.stopped) engine.pending_input.clear();

  engine.state.moves = static_cast<std::int16_t>(engine.state.moves + 1);
  engine.input_line.clear();
}

}  // namespace

void play_turn(Engine& engine, ProgramCommands* program, GameKeeper* keeper) {
  advance_persons(engine);
  clock_tick(engine.state);
  play_from_prompt(engine, program, keeper);
}

void start_anew(Engine& engine) {
  if (Status blank = restore_play_image(engine, blank_play_image()); !blank) {
    throw std::logic_error("the blank image does not restore: " + blank.reason());
  }
  engine.forget_warnings();
  start_up(engine);
}

int run_game(Engine& engine, const PlayOptions& options) {
  // Its copies of the tables are some tens of kilobytes: not for the stack.
  std::unique_ptr<ProgramCommands> program;
  if (options.backslash_commands) program = std::make_unique<ProgramCommands>(engine);
  GameKeeper* keeper = options.keeper;
  try {
    bool at_prompt = options.resumed;
    if (!at_prompt) start_up(engine);
    for (;;) {
      try {
        if (at_prompt) {
          at_prompt = false;
          play_from_prompt(engine, program.get(), keeper);
        }
        for (;;) play_turn(engine, program.get(), keeper);
      } catch (const RestartGame&) {
        program->forget();
        if (keeper != nullptr) keeper->start_anew();
        start_anew(engine);
      }
    }
  } catch (const GameOver& over) {
    if (over.finished && keeper != nullptr) keeper->game_finished();
    return over.exit_code;
  } catch (const StartupError& error) {
    engine.warn(std::string("kadrune: ") + error.what() + "\n");
    return 1;
  }
}

}  // namespace kadrune
