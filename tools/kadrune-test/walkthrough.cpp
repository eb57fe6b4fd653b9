/*
 * Reads a script into steps, a command with the checks that follow it, and plays them through a
 * real engine. The engine runs its own loop and asks the console for lines; each request closes
 * the current step, whose output and state are then checked, and hands out the next command.
 * Ending the input is how the runner stops the game, after a failure or when the script is used
 * up. Output is kept raw while the game writes and turned into what a screen would show just
 * before the checks.
 */
#include "walkthrough.h"

#if KADRUNE_HAVE_RE2
#include <re2/re2.h>
#endif
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "datafiles/line_fields.h"
#include "engine.h"
#include "platform/console.h"
#include "platform/save_files.h"
#include "rule_coverage.h"
#include "script/rule_observer.h"
#include "script/script_table.h"
#include "shell/turn_loop.h"
#include "text/ascii.h"
#include "tool_command_line.h"
#include "world/text_field.h"

namespace kadrune::walkthrough {

namespace {

std::string at_line(std::string_view label, int line) {
  return std::string(label) + ":" + std::to_string(line) + ": ";
}

// Only a blank ends the word, not a tab; a text without one is returned whole.
std::string first_word(std::string_view text) {
  return std::string(text.substr(0, text.find(' ')));
}
// The run of blanks after the word is skipped, but blanks at the end stay: "flag  SIGNAL 1" gives
// "SIGNAL 1". A word with nothing but blanks after it gives an empty text.
std::string after_first_word(std::string_view text) {
  std::size_t space = text.find(' ');
  if (space == std::string_view::npos) return {};
  return std::string(text.substr(text.find_first_not_of(' ', space) == std::string_view::npos
                                     ? text.size()
                                     : text.find_first_not_of(' ', space)));
}

// One sign may lead, and at least one digit must follow: "-3" and "+3" pass, "-" and the empty
// text do not.
bool is_number(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i >= text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

bool is_location(std::string_view text) {
  return is_number(text) || text == "USER" || text == "ROOM";
}

// Check::Kind::Output has no word here, as it is written with '|' lines, which parse_script
// handles itself.
const std::map<std::string, Check::Kind, std::less<>>& check_words() {
  static const std::map<std::string, Check::Kind, std::less<>> words = {
      {"contains", Check::Kind::Contains}, {"lacks", Check::Kind::Lacks},
      {"matches", Check::Kind::Matches},   {"room", Check::Kind::Room},
      {"flag", Check::Kind::Flag},         {"item", Check::Kind::Item},
      {"person", Check::Kind::Person},     {"points", Check::Kind::Points},
      {"insanity", Check::Kind::Insanity}, {"moves", Check::Kind::Moves},
      {"alive", Check::Kind::Alive},       {"ended", Check::Kind::Ended},
  };
  return words;
}

#if KADRUNE_HAVE_RE2
// Patterns are RE2's: a match takes time linear in the output, whatever the
// pattern, and no stack. Every byte is a character of its own, as the
// engine's texts are.
RE2::Options pattern_options() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  // RE2 would otherwise write its own message to the error output; the fault is returned by
  // read_check instead.
  options.set_log_errors(false);
  return options;
}
#endif

// Reads the arguments of a check; an empty text when they are good, else
// what is wrong.
std::string read_check(Check& check, const std::string& rest) {
  using K = Check::Kind;
  // The kind is set by the caller and decides which fields are filled: text holds what is looked
  // for or named, value the number, place or answer expected.
  switch (check.kind) {
    case K::Contains:
    case K::Lacks:
      if (rest.empty()) return "a text to look for is needed";
      check.text = rest;
      return {};
    case K::Matches: {
      if (rest.empty()) return "a pattern is needed";
#if KADRUNE_HAVE_RE2
      // Read alone first, so that a fault is told in the author's words.
      RE2 alone(rest, pattern_options());
      if (!alone.ok()) return "the pattern cannot be read: " + alone.error();
      // With (?m), ^ and $ match at every line of the output, so "^Taken.$" finds a line in the
      // middle. The compiled pattern is shared by the copies of a check.
      auto pattern = std::make_shared<const RE2>("(?m)" + rest, pattern_options());
      if (!pattern->ok()) return "the pattern cannot be read: " + pattern->error();
      check.text = rest;
      check.pattern = std::move(pattern);
      return {};
#else
      return "this kadrune-test was built without RE2, which patterns need (on Debian: "
             "apt-get install libre2-dev, then build again)";
#endif
    }
    case K::Room:
    case K::Points:
    case K::Insanity:
    case K::Moves:
      if (!is_number(rest)) return "a number is needed";
      check.value = rest;
      return {};
    case K::Flag:
      // "SIGNAL 1" is split into the name SIGNAL and the value 1; a second word after the number
      // makes is_number refuse the whole.
      check.text = first_word(rest);
      check.value = after_first_word(rest);
      if (check.text.empty() || !is_number(check.value))
        return "a flag name and a number are needed";
      return {};
    case K::Item:
    case K::Person:
      check.text = first_word(rest);
      check.value = after_first_word(rest);
      if (check.text.empty() || !is_location(check.value)) {
        return "a name and a room number, USER or ROOM are needed";
      }
      return {};
    case K::Alive:
      if (rest != "yes" && rest != "no") return "yes or no is needed";
      check.value = rest;
      return {};
    case K::Ended:
      if (!rest.empty()) return "ended takes nothing after it";
      return {};
    case K::Output:
      return {};
  }
  return {};
}

// The console of a walkthrough: every line the game reads is the script's
// next command, handed out by the runner; a key at a pause is pressed at
// once. What it keeps is the text a player sees: the engine's output for the
// terminal alone (the display strings, the erasure of a pause marker) leaves
// no text, and an erasure takes its marker out again.
class WalkthroughConsole : public Console {
 public:
  explicit WalkthroughConsole(std::function<std::optional<std::string>()> next_line)
      : next_line_(std::move(next_line)) {}
  // Backspaces and carriage returns are stored as they come; as_shown plays them out later.
  void write(std::string_view bytes) override { output_.append(bytes); }
  // An erasure writes a blank over every character of the marker before it,
  // all on its line.
  void write_control(std::string_view bytes) override {
    // Control output without a backspace is no erasure and is dropped.
    if (bytes.find('\b') == std::string_view::npos) return;
    const auto blanks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), ' '));
    const std::size_t line_start = output_.rfind('\n') + 1;  // npos + 1 is 0
    // Six blanks take the last six characters away. The bound is the start of the line: eight
    // blanks after a marker of four remove four, and the newline before it stays.
    output_.resize(output_.size() - std::min(blanks, output_.size() - line_start));
  }
  std::optional<std::string> read_line(std::size_t max_length) override {
    std::optional<std::string> line = next_line_();
    // A command longer than the game's buffer is cut. No line at all is passed on as it is and
    // means the end of the input.
    if (line && line->size() > max_length) line->resize(max_length);
    return line;
  }
  std::optional<unsigned char> read_key() override { return static_cast<unsigned char>(' '); }
  // Notes are kept apart from the output, so that no check sees them.
  void warn(std::string_view message) override { notes_.append(message); }

  const std::string& output() const { return output_; }
  const std::string& notes() const { return notes_; }

 private:
  std::function<std::optional<std::string>()> next_line_;
  std::string output_;
  std::string notes_;
};

// A folder of its own for the games a script saves, removed afterwards.
class SaveFolder {
 public:
  SaveFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kadrune-test-saves-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in pattern. When it fails, path_ stays empty,
    // which the destructor and Runner both test.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~SaveFolder() {
    // Given an error code, remove_all reports a failed removal there rather than throwing from a
    // destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  SaveFolder(const SaveFolder&) = delete;
  SaveFolder& operator=(const SaveFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// "a\n\nb\n" becomes "  | a", "  |" and "  | b": the last newline adds no line of its own, and an
// empty line gets no trailing blank.
std::string indented(const std::string& shown) {
  std::string text;
  std::size_t at = 0;
  while (at < shown.size()) {
    std::size_t end = shown.find('\n', at);
    if (end == std::string::npos) end = shown.size();
    std::string line = shown.substr(at, end - at);
    text += (line.empty() ? "  |" : "  | " + line) + "\n";
    at = end + 1;
  }
  if (text.empty()) text = "  (nothing)\n";
  return text;
}

// Holds one run: current_ is the step whose output is being gathered, next_step_ the one whose
// command comes next. Step 0 is the start-up and has no command, which is why next_step_ begins at
// 1.
class Runner {
 public:
  Runner(tools::WorldFolder& world, const Script& script, std::string_view label,
         const Options& options)
      : world_(world),
        script_(script),
        label_(label),
        options_(options),
        console_([this] { return next_line(); }),
        saves_(save_folder_.path().empty() ? std::filesystem::path(".") : save_folder_.path()) {
    EngineOptions engine_options;
    engine_options.key = world.key();
    engine_ = std::make_unique<Engine>(console_, world, saves_, engine_options);
    fired_ = std::make_unique<tools::FiredLines>(*engine_, world);
    // fired_ hears of rules only when coverage is asked for; otherwise it is made but not
    // connected.
    if (options.coverage) engine_->rule_observer = fired_.get();
  }

  Result run() {
    // The whole game is played inside this call, which comes back into next_line for every line it
    // reads.
    run_game(*engine_);
    ended_ = true;
    // A game that ends by itself leaves its last step unchecked, and it is checked here, with
    // ended_ already set. When the script runs out instead, next_line has checked the last step
    // while ended_ was false, so an "ended" check passes only if the game stopped before asking
    // for another line.
    if (!failed_ && !finished_current_) finish_step();
    // Commands are left over though every check so far passed. The failure is placed at the line
    // of the first command not played and names the last one that was.
    if (!failed_ && next_step_ < script_.steps.size()) {
      const Step& last = script_.steps[current_];
      const Step& next = script_.steps[next_step_];
      fail(next.line, "the game ended " +
                          (last.typed ? "after \"> " + last.command + "\" (line " +
                                            std::to_string(last.line) + ")"
                                      : std::string("at start-up")) +
                          ", but the script goes on");
    }
    // The failure quotes the game's output, which may still hold control bytes such as an escape.
    result_.failure = without_control_bytes(result_.failure);
    result_.passed = !failed_;
    result_.engine_notes = console_.notes();
    if (options_.coverage) list_never_fired();
    // The result is moved out, so run is good for one call.
    return std::move(result_);
  }

 private:
  // Called whenever the game reads a line: the current step is over.
  std::optional<std::string> next_line() {
    // After a failure no more steps are checked, so the first failure is the one reported.
    if (!failed_) finish_step();
    if (failed_ || next_step_ >= script_.steps.size()) return std::nullopt;
    current_ = next_step_++;
    finished_current_ = false;
    // Everything written so far belongs to the steps before; this step's output starts here.
    output_from_ = console_.output().size();
    ++result_.commands;
    return script_.steps[current_].command;
  }

  // The output of the current step, without the header and prompt that the
  // next turn printed before it read its line.
  std::string step_output() const {
    std::string raw = console_.output().substr(output_from_);
    if (!ended_) {
      const Engine& e = *engine_;
      // While the game runs, the output ends with the prompt for the line now being read, which
      // belongs to the next step. The prompt is built again from the present state and cut off
      // only if the text really ends with it.
      std::string prompt = command_prompt(e.state).text();
      if (raw.ends_with(prompt)) raw.resize(raw.size() - prompt.size());
    }
    return raw;
  }

  void finish_step() {
    finished_current_ = true;
    const Step& step = script_.steps[current_];
    // Worked out once, as all the checks of a step look at the same text.
    std::string shown = as_shown(step_output());
    for (const Check& check : step.checks) {
      std::optional<std::string> wrong = failed_check(check, shown);
      if (wrong) {
        std::string after = step.typed ? "after \"> " + step.command + "\" (line " +
                                             std::to_string(step.line) + "): "
                                       : std::string("at start-up: ");
        // fail assigns the message, replacing what was there, so the output has to be appended
        // after it.
        fail(check.line, after + *wrong);
        result_.failure += (step.typed ? "output of \"> " + step.command + "\":\n"
                                       : std::string("output of start-up:\n")) +
                           indented(shown);
        return;
      }
      // Only checks that passed are counted; the first that fails leaves the step.
      ++result_.checks;
    }
  }

  void fail(int line, const std::string& message) {
    failed_ = true;
    result_.failure = at_line(label_, line) + "failure: " + message + "\n";
  }

  std::int16_t location_value(const std::string& text) const {
    if (text == "USER") return USER_LOCATION;
    // ROOM is the room the player is in when the check is made, after the step's command has run.
    if (text == "ROOM") return engine_->state.room;
    return parse_leading_int(text);
  }

  static std::string where(std::int16_t location) {
    return location == USER_LOCATION ? std::string("carried (USER)")
                                     : "in room " + std::to_string(location);
  }

  std::optional<std::string> failed_check(const Check& check, const std::string& shown) const {
    using K = Check::Kind;
    const Engine& e = *engine_;
    // Numbers are compared by value, so "+5" matches 5, while the message repeats the expected
    // number as the script wrote it: "the room is 3, not 5".
    auto number = [](std::int16_t actual, const std::string& expected,
                     const std::string& what) -> std::optional<std::string> {
      if (actual == parse_leading_int(expected)) return std::nullopt;
      return what + " is " + std::to_string(actual) + ", not " + expected;
    };
    switch (check.kind) {
      case K::Output:
        // The whole output must be equal, the last newline included: each '|' line of the script
        // adds one newline to check.text.
        if (shown == check.text) return std::nullopt;
        return std::string("the output is not the one expected");
      case K::Contains:
        if (shown.find(check.text) != std::string::npos) return std::nullopt;
        return "the output does not contain \"" + check.text + "\"";
      case K::Lacks:
        if (shown.find(check.text) == std::string::npos) return std::nullopt;
        return "the output contains \"" + check.text + "\"";
      case K::Matches:
#if KADRUNE_HAVE_RE2
        if (RE2::PartialMatch(shown, *check.pattern)) return std::nullopt;
#endif
        return "the output has no match of /" + check.text + "/";
      case K::Room:
        return number(e.state.room, check.value, "the room");
      case K::Points:
        return number(e.state.points, check.value, "the points");
      case K::Insanity:
        return number(e.state.insanity, check.value, "the insanity");
      case K::Moves:
        return number(e.state.moves, check.value, "the number of moves");
      case K::Alive: {
        // Any value of the state other than 1 counts as not alive.
        bool alive = e.state.alive == 1;
        if (alive == (check.value == "yes")) return std::nullopt;
        return std::string(alive ? "the player is alive" : "the player is not alive");
      }
      case K::Ended:
        if (ended_) return std::nullopt;
        return std::string("the game has not ended");
      case K::Flag: {
        // The first record with the name decides, here and for items and persons below.
        for (std::int16_t i = 0; i < e.puzzles.puzzle_flag_count; ++i) {
          const PuzzleFlag& flag = e.puzzles.records[i];
          if (field_text(flag.name) != check.text) continue;
          // The value is read as a signed byte, so 0xFF is compared as -1.
          return number(static_cast<std::int8_t>(flag.value), check.value,
                        "the flag " + check.text);
        }
        return "there is no flag " + check.text;
      }
      case K::Item: {
        for (std::int16_t i = 0; i < e.items.item_count; ++i) {
          const ItemRecord& item = e.items.records[i];
          if (field_text(item.name) != check.text) continue;
          // Both sides are plain locations: USER_LOCATION when carried, else a room number, so
          // "item LAMP ROOM" passes only when the lamp lies in the player's room.
          if (item.location == location_value(check.value)) return std::nullopt;
          return "the item " + check.text + " is " + where(item.location) + ", not " +
                 where(location_value(check.value));
        }
        return "there is no item " + check.text;
      }
      case K::Person: {
        for (std::int16_t i = 0; i < e.persons.person_count; ++i) {
          const PersonRecord& person = e.persons.records[i];
          if (field_text(person.name) != check.text) continue;
          if (person.location == location_value(check.value)) return std::nullopt;
          return "the person " + check.text + " is " + where(person.location) + ", not " +
                 where(location_value(check.value));
        }
        return "there is no person " + check.text;
      }
    }
    return std::nullopt;
  }

  // Every condition and action line of the general script and of each room
  // file that never fired during the run.
  void list_never_fired() {
    tools::NeverFired never = tools::list_never_fired(world_, *fired_);
    result_.never_fired = std::move(never.lines);
    result_.never_fired_texts = std::move(never.texts);
    result_.rule_lines = never.rule_lines;
  }

  tools::WorldFolder& world_;
  const Script& script_;
  std::string label_;
  Options options_;
  SaveFolder save_folder_;
  WalkthroughConsole console_;
  DiskSaveFiles saves_;
  std::unique_ptr<Engine> engine_;
  std::unique_ptr<tools::FiredLines> fired_;
  Result result_;
  std::size_t current_ = 0;
  std::size_t next_step_ = 1;
  std::size_t output_from_ = 0;
  bool finished_current_ = false;
  bool failed_ = false;
  bool ended_ = false;
};

}  // namespace

Outcome<Script> parse_script(std::string_view text, std::string_view label) {
  Script script;
  // Checks written before the first command belong to this step, and steps.back() below has
  // something to refer to from the first line on.
  script.steps.push_back(Step{});  // start-up
  int number = 0;
  bool in_output = false;
  for (const std::string& line : tools::lines_of(text)) {
    ++number;
    Step& step = script.steps.back();
    if (line.starts_with('|')) {
      // One blank after the bar is left out and further ones are kept: "|   x" expects two blanks
      // before the x.
      std::string shown = line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      if (!in_output) {
        // A run of '|' lines makes one check, which carries the number of the first of them.
        step.checks.push_back(Check{Check::Kind::Output, number, "", ""});
        in_output = true;
      }
      step.checks.back().text += shown + "\n";
      continue;
    }
    // Any other line, even an empty one or a remark, ends the run. '|' lines after it begin a
    // second check, again compared with the whole output of the step.
    in_output = false;
    std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos || line[begin] == '#') continue;
    // The '>' has to stand in the first column; with blanks before it, it is taken for the word of
    // a check and refused as unknown. Remarks and checks may be indented.
    if (line.starts_with('>')) {
      std::string command = line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1);
      // This may move the steps in memory, so step must not be used after it; the next line
      // fetches it anew.
      script.steps.push_back(Step{number, true, command, {}});
      continue;
    }
    std::string word = first_word(line.substr(begin));
    auto kind = check_words().find(word);
    if (kind == check_words().end()) {
      return Failure{at_line(label, number) + "unknown check " + word};
    }
    Check check{kind->second, number, "", ""};
    std::string rest = after_first_word(line.substr(begin));
    std::string wrong = read_check(check, rest);
    if (!wrong.empty()) return Failure{at_line(label, number) + word + ": " + wrong};
    step.checks.push_back(std::move(check));
  }
  return script;
}

Result run_script(tools::WorldFolder& world, const Script& script, std::string_view label,
                  const Options& options) {
  return Runner(world, script, label, options).run();
}

// Newlines and bytes from 0x80 up pass unchanged. Other control bytes become a backslash, an x and
// two hex digits: 0x1B has the halves 1 and 11 and is shown as \x1B.
std::string without_control_bytes(std::string_view text) {
  constexpr std::string_view digits = "0123456789ABCDEF";
  std::string shown;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) {
      shown += "\\x";
      shown += digits[byte >> 4];
      shown += digits[byte & 0x0F];
    } else {
      shown += c;
    }
  }
  return shown;
}

// Plays the output on a screen without a right edge: column is the cursor in the last line, and a
// character overwrites what stands there. "ab\bX" gives "aX" and "abc\rX" gives "Xbc".
std::string as_shown(std::string_view output) {
  std::vector<std::string> lines(1);
  std::size_t column = 0;
  for (char c : output) {
    std::string& line = lines.back();
    if (c == '\n') {
      lines.emplace_back();
      column = 0;
    } else if (c == '\b') {
      // A backspace moves the cursor and erases nothing; in the first column it has no effect.
      if (column > 0) --column;
    } else if (c == '\r') {
      column = 0;
    } else if (c != '\a') {
      if (column < line.size()) {
        line[column] = c;
      } else {
        line.push_back(c);
      }
      ++column;
    }
  }
  std::string shown;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string& line = lines[i];
    // Blanks at the end of a line cannot be seen, so they are dropped and a script need not write
    // them.
    std::size_t last = line.find_last_not_of(' ');
    line.resize(last == std::string::npos ? 0 : last + 1);
    shown += line;
    // Newlines go between lines only. "Hi \n" is held as "Hi " and an empty line, and so comes out
    // as "Hi\n", its last newline kept.
    if (i + 1 < lines.size()) shown += '\n';
  }
  return shown;
}

}  // namespace kadrune::walkthrough
