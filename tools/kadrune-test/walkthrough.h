// kadrune-test: plays a script of typed commands against a world, in
// process, and checks after any command what was shown and what the world's
// state has become.
//
// The script format (documented for authors in docs/kadrune-test.md):
//   # a comment              blank lines are passed over too
//   > COMMAND                types COMMAND (">" alone types an empty line)
//   | TEXT                   a run of these is the whole output, line by line
//   contains TEXT            the output holds TEXT
//   lacks TEXT               the output does not hold TEXT
//   matches PATTERN          the output holds a match of the RE2 pattern, ^ and
//                            $ at the start and end of every line
//   room N                   the player is in room N
//   flag NAME VALUE          the puzzle flag has that value
//   item NAME WHERE          the item lies in room WHERE, or is carried (USER)
//   person NAME WHERE        the person is in room WHERE
//   points N, insanity N, moves N, alive yes|no
//   ended                    the game has ended
// Checks before the first command are about what start-up shows.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "world_folder.h"

namespace re2 {
class RE2;
}

namespace kadrune::walkthrough {

struct Check {
  enum class Kind {
    Output,
    Contains,
    Lacks,
    Matches,
    Room,
    Flag,
    Item,
    Person,
    Points,
    Insanity,
    Moves,
    Alive,
    Ended
  };
  Kind kind = Kind::Contains;
  int line = 0;       // of the script
  std::string text;   // the text, pattern or expected output; the name for flag, item, person
  std::string value;  // what the state check expects, as written
  // Of matches: the pattern, compiled once.
  std::shared_ptr<const re2::RE2> pattern;
};

// One typed command and the checks that follow it; the first step has no
// command and checks what start-up shows.
struct Step {
  int line = 0;
  bool typed = false;
  std::string command;
  std::vector<Check> checks;
};

struct Script {
  std::vector<Step> steps;
};

// A script that cannot be read is a failure whose reason is
// "LABEL:LINE: message".
Outcome<Script> parse_script(std::string_view text, std::string_view label);

struct Options {
  bool coverage = false;
};

struct Result {
  bool passed = false;
  std::size_t commands = 0;  // typed
  std::size_t checks = 0;    // passed
  // The first failure: "LABEL:LINE: failure: ...", then the output of the
  // command that caused it, each line indented.
  std::string failure;
  // With coverage: every rule line that never fired, "FILE:LINE", and the
  // text of each as its file has it.
  std::vector<std::string> never_fired;
  std::vector<std::string> never_fired_texts;
  std::size_t rule_lines = 0;
  // What the engine told the author on its warning channel.
  std::string engine_notes;
};

Result run_script(tools::WorldFolder& world, const Script& script, std::string_view label,
                  const Options& options);

// The output as a player sees it: a backspace moves back over the line and
// what follows overwrites it, the bell shows nothing, and spaces at the end
// of a line are not seen.
std::string as_shown(std::string_view output);

// A report never drives the author's terminal: a control byte of the
// world's texts or of the script is written as \xHH, the line feeds kept.
std::string without_control_bytes(std::string_view text);

}  // namespace kadrune::walkthrough
