// The kadrune program: reads the command line and the settings, then plays
// the game in the data folder on the terminal.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafiles/data_catalogue.h"
#include "datafiles/plain_sources.h"
#include "engine.h"
#include "platform/data_directory.h"
#include "platform/install_paths.h"
#include "platform/prefaulted.h"
#include "platform/save_files.h"
#include "platform/state_folder.h"
#include "platform/terminal_console.h"
#include "platform/trace_file.h"
#include "platform/transcript.h"
#include "script/rule_trace.h"
#include "shell/autosave.h"
#include "shell/save_game.h"
#include "shell/settings.h"
#include "shell/turn_loop.h"

namespace {

// The program's own messages, before the game starts or instead of it. Plain
// stdio: the program needs no stream library of its own.
void say(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

// Started without --data in a folder that holds no game at all, kadrune
// offers the build's or the installed games instead of listing every data
// file as missing. True when it did.
bool no_game_here(kadrune::DiskDataDirectory& data) {
  using namespace kadrune;
  for (const DataFileEntry& file_info : DATA_FILES) {
    if (file_info.required && data.exists(file_info.name)) return false;
  }
  OfferedWorlds offered = offered_worlds();
  if (offered.worlds.empty()) return false;
  std::error_code ec;
  say(stderr, no_game_text(offered, std::filesystem::current_path(ec)));
  return true;
}

// The autosave of the world, when the game keeps one or goes on with one:
// its file in the user's state folder, reached through a save folder of
// its own.
struct AutosavePlace {
  std::optional<kadrune::DiskSaveFiles> files;
  std::optional<kadrune::Autosave> autosave;
};

// Opens the place of the world's autosave; made when it is to be written.
// A failure says why there is none.
kadrune::Status open_autosave(AutosavePlace& place, const std::string& data_folder, bool writing) {
  using namespace kadrune;
  Outcome<std::filesystem::path> folder =
      state_folder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!folder) return folder.failure();
  Outcome<std::string> world = world_path(data_folder);
  if (!world) return world.failure();
  if (writing) {
    if (Status made = make_state_folder(*folder); !made) return made;
  }
  place.files.emplace(*folder, true);
  const std::string key = world_key(*world);
  const std::string file = (*folder / (key + std::string(Autosave::EXTENSION))).string();
  place.autosave.emplace(*place.files, key, *world, file,
                         [](const std::string& text) { say(stderr, text); });
  // A folder not there yet holds no autosave, as reading it tells.
  Status opened = place.files->opened();
  if (!opened && writing) {
    return Failure{"cannot open " + folder->string() + " (" + opened.reason() + ")"};
  }
  return Done{};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kadrune;
  // A write beyond the file-size limit (ulimit -f) fails like any other
  // write, which each file the game writes reports; it never ends the game.
  ::signal(SIGXFSZ, SIG_IGN);
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Outcome<CommandLine> parsed = parse_command_line(arguments);
  if (!parsed) {
    say(stderr, command_line_error_message(parsed.reason()));
    return 2;
  }
  const CommandLine& line = *parsed;
  if (line.show_help) {
    say(stdout, usage_text());
    return 0;
  }
  if (line.show_version) {
    say(stdout, std::string("kadrune ") + KADRUNE_VERSION + "\n");
    return 0;
  }

  Outcome<ScrambleKey> key = scramble_key_setting(std::getenv("KADRUNE_SCRAMBLE_KEY"));
  Outcome<std::uint16_t> digest = debug_digest_setting(std::getenv("KADRUNE_DEBUG_DIGEST"));
  for (const std::string* error : {&key.reason(), &digest.reason()}) {
    if (!error->empty()) {
      say(stderr, "kadrune: " + *error + "\n");
      return 1;
    }
  }

  for (const auto& [what, folder] :
       {std::pair{"data", std::optional(line.data_folder)}, std::pair{"save", line.save_folder}}) {
    struct stat info;
    if (folder && (::stat(folder->c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) {
      say(stderr,
          std::string("kadrune: the ") + what + " folder " + *folder + " cannot be found\n");
      return 1;
    }
  }

  EngineOptions options;
  options.key = *key;
  options.pass_phrase = line.pass_phrase;
  options.debug_digest = *digest;
  options.plain_sources = line.plain_sources;

  DiskDataDirectory disk(line.data_folder);
  if (line.data_folder == "." && no_game_here(disk)) return 1;
  // Plain sources are scrambled as they are read, so the game reads what
  // kadrune-pack would have written.
  std::optional<PlainSourceDirectory> plain;
  if (line.plain_sources) plain.emplace(disk, options.key);
  DataDirectory& data = plain ? static_cast<DataDirectory&>(*plain) : disk;

  // The game is kept after every move at a terminal, and with piped input
  // when asked; a piped game that keeps none never looks for one.
  const bool autosaving = line.autosave.value_or(::isatty(STDIN_FILENO) == 1);
  AutosavePlace autosave;
  std::string resumed;
  if (autosaving || line.resume) {
    // Resuming makes nothing: the folder of an autosave is there.
    if (Status opened = open_autosave(autosave, line.data_folder, autosaving && !line.resume);
        !opened) {
      if (line.resume) {
        say(stderr, "kadrune: " + opened.reason() + "; nothing to resume\n");
        return 1;
      }
      say(stderr, "kadrune: the game is not autosaved: " + opened.reason() + "\n");
      autosave.autosave.reset();
    }
  }
  if (line.resume) {
    Outcome<std::string> image = autosave.autosave->read();
    if (!image) {
      say(stderr, "kadrune: " + image.reason() + "; nothing to resume\n");
      return 1;
    }
    resumed = std::move(*image);
  } else if (autosave.autosave && autosave.autosave->exists()) {
    say(stderr, "kadrune: a game of this world is autosaved in " + autosave.autosave->shown() +
                    "; --resume goes on with it, and this game's first move replaces it\n");
  }

  // The trace and the transcript never go where they could take the place
  // of a file of the world or of a saved game.
  const OutputPlaces places{line.data_folder, line.save_folder.value_or("."),
                            save_set_extensions()};

  // The trace is written beside the game, never on its screen.
  std::unique_ptr<TraceFile> trace_file;
  if (line.trace_file) {
    Outcome<std::unique_ptr<TraceFile>> opened = TraceFile::open(*line.trace_file, places);
    if (!opened) {
      say(stderr, "kadrune: the trace file " + quoted_argument(*line.trace_file) +
                      " cannot be opened: " + opened.reason() + "\n");
      return 2;
    }
    trace_file = std::move(*opened);
  }

  std::optional<TranscriptFile> transcript_file;
  if (line.transcript_file) {
    Outcome<TranscriptFile> opened = TranscriptFile::open(*line.transcript_file, places);
    if (!opened) {
      say(stderr, "kadrune: the transcript " + *line.transcript_file +
                      " cannot be opened: " + opened.reason() + "\n");
      return 2;
    }
    transcript_file.emplace(std::move(*opened));
  }

  TerminalConsole terminal;
  std::optional<TranscriptConsole> transcript;
  if (transcript_file) transcript.emplace(terminal, std::move(*transcript_file));
  Console& console = transcript ? static_cast<Console&>(*transcript) : terminal;
  // Saved games go to the current folder, or each into the save folder,
  // opened once for the whole game. A save that a killed game left half
  // done is completed or undone before anything else looks at it.
  DiskSaveFiles saves(line.save_folder.value_or("."), line.save_folder.has_value());
  if (Status opened = saves.opened(); !opened) {
    say(stderr, "kadrune: the save folder " + line.save_folder.value_or(".") +
                    " cannot be opened: " + opened.reason() + "\n");
    return 1;
  }
  saves.settle_all(save_set_extensions());
  // The engine's tables are a quarter of a megabyte, every page of which
  // the start writes: mapped at once, they start the game sooner.
  Prefaulted<Engine> prefaulted(console, data, saves, options);
  Engine& engine = *prefaulted;
  std::optional<RuleTrace> trace;
  if (trace_file) engine.rule_observer = &trace.emplace(engine, *trace_file);
  PlayOptions play;
  play.backslash_commands = line.backslash_commands;
  if (autosaving && autosave.autosave) play.keeper = &*autosave.autosave;
  int code = -1;
  if (line.resume) {
    try {
      if (Status whole = resume_game(engine, resumed); !whole) {
        say(stderr, "kadrune: the autosave " + autosave.autosave->shown() +
                        " cannot be resumed: " + whole.reason() + "; nothing to resume\n");
        return 1;
      }
      play.resumed = true;
    } catch (const StartupError& error) {
      say(stderr, std::string("kadrune: ") + error.what() + "\n");
      code = 1;
    } catch (const GameOver& over) {  // the input ended where a room file was asked for
      code = over.exit_code;
    }
  }
  if (code < 0) code = run_game(engine, play);
  // Quit at Ctrl-C: the game ended as at the end of input, and the exit code
  // is the one of a program that Ctrl-C ended.
  if (terminal.quit_at_interrupt()) code = 130;
  if (transcript) transcript->flush();
  terminal.flush();
  if (trace_file && !trace_file->close()) {
    say(stderr, "kadrune: the trace file " + quoted_argument(*line.trace_file) +
                    " could not be written whole\n");
  }
  return code;
}
