// kadrune-solve: searches a world's states for the shortest win, the dead
// ends, the deaths and the rules no play can fire. Parses the arguments and
// prints; the search is in solver.cpp, the report in report.cpp.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "report.h"
#include "shell/settings.h"
#include "solver.h"
#include "tool_command_line.h"
#include "tool_files.h"

#ifndef KADRUNE_VERSION
#error "KADRUNE_VERSION is defined by the build"
#endif

namespace {

// The bounds, defaults and exit codes named here are plain text, tied to nothing: the "1 to 1024"
// of --max-memory, for one, repeats MAX_MEMORY_MIB and has to be changed along with it.
constexpr std::string_view USAGE =
    "usage: kadrune-solve [--max-states N] [--max-depth N] [--max-turns N]\n"
    "                     [--max-memory MIB] [--probe-states N] [--exact-time]\n"
    "                     [--jobs N] [--moves FILE] [--from FILE]\n"
    "                     [--walkthrough FILE] [--] DIR\n"
    "       kadrune-solve -h | --help | -V | --version\n"
    "\n"
    "Plays the world in folder DIR (plain sources or scrambled data files) from\n"
    "the start, trying every move in every state it reaches, and reports the\n"
    "shortest win it finds, the commands that make the game unwinnable, the\n"
    "actions that end it with DIE and the rule lines that no turn fired, then a\n"
    "summary line. Exit code 0 when a win was found, 1 when none was, 2 for bad\n"
    "arguments and 130 when interrupted.\n"
    "\n"
    "The moves are the phrases of the world's OWL and CPI conditions, GET, DROP\n"
    "and LOOK with every item's name, and WAIT. A moves FILE adds a line COMMAND\n"
    "and takes out a line -COMMAND. --from FILE plays the commands of FILE first\n"
    "and searches from where they lead. --walkthrough FILE writes the winning\n"
    "commands to FILE, one a line, for kadrune to play.\n"
    "\n"
    "The search goes breadth first from the start. When it stops at a bound\n"
    "without a win, a novelty search takes over: stage by stage on the points\n"
    "scored, it keeps only the states that make a flag, a place or a room seen\n"
    "new. Its win need not be the shortest, and it is shortened by playing\n"
    "shorter ways in full. Once a win is known, each state near the start is\n"
    "decided: the win is sought again from it, and a state from which every\n"
    "reachable state was explored without a win is a proven dead end.\n"
    "\n"
    "Bounds, each a count, so that the report is the same on any number of\n"
    "threads; the report says which one stopped the search:\n"
    "  --max-states N    states of the search from the start (10000)\n"
    "  --max-depth N     moves from the start (80)\n"
    "  --max-turns N     turns played in all (2000000)\n"
    "  --max-memory MIB  mebibytes of stored states, 1 to 1024 (512)\n"
    "  --probe-states N  new states of each search from a state near the start\n"
    "                    (2000)\n"
    "A number of states that could not fit in the memory bound is refused.\n"
    "Ctrl-C stops the search and prints what it has found so far.\n"
    "\n"
    "Two states count as one when they differ only in the clock, the move count,\n"
    "the random draws or where the persons on a timetable are; --exact-time\n"
    "tells them apart wherever the world reads them, and misses no win for it.\n"
    "--jobs N plays on N threads (by default as many as the machine has, up to\n"
    "16); the report is the same. Progress is shown on standard error when it\n"
    "is a terminal.\n"
    "\n"
    "The key is KADRUNE_SCRAMBLE_KEY (exactly 24 ASCII letters) when that is\n"
    "set, else the engine's default key.\n";

// The one-line form that usage_error prints after its message. An option added to OPTIONS in main
// has to be added here and in USAGE by hand.
constexpr std::string_view SYNOPSIS =
    "kadrune-solve [--max-states N] [--max-depth N] [--max-turns N] [--max-memory MIB] "
    "[--probe-states N] [--exact-time] [--jobs N] [--moves FILE] [--from FILE] "
    "[--walkthrough FILE] [--] DIR";
constexpr int EXIT_NO_WIN = 1;
constexpr int EXIT_USAGE = 2;
// The shell's convention for a program ended by a signal: 128 and the signal's number, 2 for
// SIGINT.
constexpr int EXIT_INTERRUPTED = 130;
// Bounds --max-memory itself and, divided by the least size of a state, the state counts that main
// accepts while it reads the options.
constexpr long long MAX_MEMORY_MIB = 1024;

// Set by the signal handler and handed to the search through Options::interrupt. It is a global
// because a signal handler is given no pointer to the program's data.
std::atomic<bool> interrupted{false};

// The first Ctrl-C ends the search, which then reports; the handler is
// reset, so that a second one ends the program at once.
extern "C" void on_interrupt(int) { interrupted.store(true); }

void catch_interrupt() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

// A line of progress on standard error, written over itself, at most five
// times a second.
class ProgressLine {
 public:
  // The first call always prints, since shown_ is still false and last_ holds no real time yet.
  // Later calls less than 200 ms after the last printed line return without building any text.
  void show(const kadrune::solve::Progress& progress) {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    shown_ = true;
    std::string line = std::string("kadrune-solve: ") + progress.stage + ": " +
                       std::to_string(progress.states) + " states, " +
                       std::to_string(progress.turns) + " turns, " +
                       std::to_string(progress.bytes >> 20) + " MiB";
    // The line is padded with spaces to cover what the one before left on the terminal: 50
    // characters after 60 are written as 60. width_ keeps the unpadded 50, which is enough for the
    // next line because the other ten are blank by then.
    const std::size_t width = std::max(line.size(), width_);
    width_ = line.size();
    line.resize(width, ' ');
    std::cerr << '\r' << line << std::flush;
  }
  // Writes nothing when no line was ever shown, so that standard error sent to a file gets no
  // stray carriage returns.
  void clear() {
    if (shown_) std::cerr << '\r' << std::string(std::max<std::size_t>(width_, 1), ' ') << '\r'
                          << std::flush;
  }

 private:
  bool shown_ = false;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point last_;
};

// Gives back the exit code, so that main can report and leave in one return statement.
int usage_error(const std::string& what) {
  std::cerr << "kadrune-solve: " << what << "; usage: " << SYNOPSIS << '\n';
  return EXIT_USAGE;
}

// A whole decimal number from 1 to limit.
bool read_count(const std::string& text, long long limit, long long& value) {
  // from_chars stops at the first character that is no digit, so "12x" is refused by the test
  // against end. It takes no leading plus sign or space, reports an empty text or an overflow as
  // an error, and reads "-3" as a number that then fails the lower limit. value may have been
  // changed even when the answer is false.
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && value >= 1 && value <= limit;
}

// A walkthrough's commands, one a line; the empty lines that answer its
// pauses are passed over, since the solver answers the pauses itself.
std::vector<std::string> commands_of(const std::string& text) {
  std::vector<std::string> commands = kadrune::tools::lines_of(text);
  std::erase(commands, std::string());
  return commands;
}

}  // namespace

int main(int argc, char** argv) {
  namespace solve = kadrune::solve;
  // The true marks an option that takes a value. Each name here needs its branch in the loop
  // below, whose last else takes whatever is left as --walkthrough.
  constexpr kadrune::tools::ToolOption OPTIONS[] = {
      {"--max-states", true},   {"--max-depth", true}, {"--max-turns", true},
      {"--max-memory", true},   {"--probe-states", true}, {"--moves", true},
      {"--from", true},         {"--walkthrough", true}, {"--exact-time"},
      {"--jobs", true}};
  auto command_line = kadrune::tools::read_tool_command_line(argc, argv, OPTIONS);
  if (!command_line) return usage_error(command_line.reason());
  if (kadrune::tools::answered_help_or_version(*command_line, "kadrune-solve", USAGE,
                                               KADRUNE_VERSION)) {
    return EXIT_SUCCESS;
  }
  solve::Options options;
  std::string moves_file;
  std::string walkthrough_file;
  std::string from_file;
  // The options that take a number from 1 to a limit.
  struct CountOption {
    std::string_view name;
    long long limit;
    std::function<void(long long)> set;
  };
  // The numbers of states are checked against the memory bound after.
  constexpr long long MOST_STATES = (MAX_MEMORY_MIB << 20) / solve::MIN_STATE_BYTES;
  // Whether the user named the count. A default is never refused, so a small --max-memory alone is
  // accepted and simply stops the search sooner.
  bool states_given = false;
  bool probe_states_given = false;
  // Each setter writes into options by reference and runs only after read_count has accepted the
  // number, so the casts to narrower types lose nothing: 60000 fits an int.
  const CountOption counts[] = {
      {"--max-states", MOST_STATES,
       [&](long long n) {
         options.max_states = static_cast<std::size_t>(n);
         states_given = true;
       }},
      {"--probe-states", MOST_STATES,
       [&](long long n) {
         options.probe_states = static_cast<std::size_t>(n);
         probe_states_given = true;
       }},
      {"--max-depth", 60000, [&](long long n) { options.max_depth = static_cast<int>(n); }},
      {"--max-turns", 1000000000,
       [&](long long n) { options.max_turns = static_cast<std::size_t>(n); }},
      {"--max-memory", MAX_MEMORY_MIB,
       [&](long long n) { options.max_memory = static_cast<std::size_t>(n) << 20; }},
      {"--jobs", 64, [&](long long n) { options.jobs = static_cast<std::size_t>(n); }}};
  // An option met again overwrites the value set before it.
  for (const auto& option : command_line->options) {
    const std::string& arg = option.first;
    const std::string& value = option.second;
    const auto count = std::find_if(std::begin(counts), std::end(counts),
                                    [&](const CountOption& c) { return c.name == arg; });
    if (count != std::end(counts)) {
      long long n = 0;
      if (!read_count(value, count->limit, n)) {
        return usage_error(arg + " takes a number from 1 to " + std::to_string(count->limit) +
                           ", not " + kadrune::quoted_argument(value));
      }
      count->set(n);
    } else if (arg == "--exact-time") {
      options.exact_time = true;
    } else if (arg == "--moves") {
      moves_file = value;
    } else if (arg == "--from") {
      from_file = value;
    } else {
      walkthrough_file = value;
    }
  }
  // Worked out only after all the options are read, since --max-memory may stand after the counts
  // it limits. With --max-memory 64 the bound is 64 << 20 = 67108864 bytes, and the division
  // rounds down to whole states.
  const std::size_t fit = options.max_memory / solve::MIN_STATE_BYTES;
  for (auto [given, name, count] :
       {std::tuple{states_given, "--max-states", options.max_states},
        std::tuple{probe_states_given, "--probe-states", options.probe_states}}) {
    if (given && count > fit) {
      return usage_error(std::string(name) + " " + std::to_string(count) +
                         " cannot fit in the memory bound of " +
                         std::to_string(options.max_memory >> 20) + " MiB (--max-memory): " +
                         "a state takes at least " + std::to_string(solve::MIN_STATE_BYTES) +
                         " bytes, so at most " + std::to_string(fit));
    }
  }
  const std::vector<std::string>& names = command_line->operands;
  if (names.size() != 1) return usage_error("one world folder is needed");

  if (!moves_file.empty()) {
    // A file that can't be read or parsed ends the program with the code for bad arguments, but
    // without the synopsis, as the command line itself was well formed.
    auto text = kadrune::tools::read_whole_file(moves_file);
    if (!text) {
      std::cerr << "kadrune-solve: the moves file: " << text.reason() << '\n';
      return EXIT_USAGE;
    }
    auto changes = solve::parse_moves_file(*text, moves_file);
    if (!changes) {
      std::cerr << "kadrune-solve: " << changes.reason() << '\n';
      return EXIT_USAGE;
    }
    options.move_changes = *changes;
  }
  if (!from_file.empty()) {
    auto text = kadrune::tools::read_whole_file(from_file);
    if (!text) {
      std::cerr << "kadrune-solve: the file of commands: " << text.reason() << '\n';
      return EXIT_USAGE;
    }
    options.from = commands_of(*text);
  }
  const std::filesystem::path folder(names[0]);
  auto world = kadrune::tools::read_world_with_key_setting(folder);
  if (!world) {
    std::cerr << "kadrune-solve: " << world.reason() << '\n';
    return EXIT_USAGE;
  }

  options.interrupt = &interrupted;
  // Installed only once the files and the world are read: until then Ctrl-C keeps its default
  // action and ends the program, as there is no search to report on yet.
  catch_interrupt();
  // Declared before the search because the callback below holds a reference to it; it has to
  // outlive the call of solve.
  ProgressLine progress;
  if (::isatty(STDERR_FILENO) == 1) {
    options.progress = [&](const solve::Progress& now) { progress.show(now); };
  }
  solve::Result result = solve::solve(**world, options);
  // Comes before anything else is printed, or the notes and the report would run on from the
  // progress line on a terminal.
  progress.clear();
  // Notes go to standard error, which leaves standard output to the report alone.
  std::cerr << result.notes;
  // No report is printed for a world whose game did not start; the reason takes its place, with
  // the exit code of bad arguments.
  if (!result.started) {
    std::cerr << "kadrune-solve: " << result.startup_end << '\n';
    return EXIT_USAGE;
  }
  std::cout << solve::format_report(result, folder);
  // Without a win nothing is written, and a file already there under that name is left as it was.
  if (!walkthrough_file.empty() && result.won) {
    // The report has standard output: a file named "-" is a file.
    std::filesystem::path out(walkthrough_file);
    // Turns "-" into "./-", which names the same file but is no longer taken for the standard
    // stream.
    if (kadrune::tools::is_standard_stream(out)) out = std::filesystem::path(".") / out;
    if (auto error = kadrune::tools::write_output(out, solve::walkthrough_text(result))) {
      std::cerr << "kadrune-solve: the walkthrough: " << *error << '\n';
      return EXIT_USAGE;
    }
  }
  // Tested before the win: an interrupted search gives 130 even when it had found one, though its
  // report and walkthrough have been written by now.
  if (result.stopped == solve::Stop::Interrupted) return EXIT_INTERRUPTED;
  return result.won ? EXIT_SUCCESS : EXIT_NO_WIN;
}
