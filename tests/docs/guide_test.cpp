// The author's guide, docs/authoring.md, and its examples, the files of
// tests/fixtures/guide/<example>/. Every fenced block of the guide is one of
// these files byte for byte, under a caption line **<example>/<file>** (or,
// for a file that goes beside the world's folder rather than into it,
// **<file>**, beside the folder `<example>`); every
// rule line quoted in its text is part of one; every example world, played on
// top of guide/minimal with its walkthrough.in, shows the whole screen of its
// walkthrough.out; and its shell commands (the *.sh files) run the real
// programs, and write the trace an example shows (walkthrough.trace).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "shell/turn_loop.h"
#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

const fs::path GUIDE = KADRUNE_GUIDE;
const fs::path EXAMPLES = fs::path(KADRUNE_FIXTURES_DIR) / "guide";
const std::string BASE = "minimal";
// Follows the caption of a file that has no line end after its last line.
const std::string NO_LINE_END = " (no line end after the last line)";
// Follows the caption of a file with control bytes, shown as cat -v shows
// them: ^[ for the escape byte, and so on.
const std::string AS_CAT_V = " (as `cat -v` shows it)";

// The bytes as cat -v shows them: a control byte other than the line feed
// and the tab as ^ and the character 64 above it, DEL as ^?.
std::string as_cat_v(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if ((b < 32 && c != '\n' && c != '\t') || b == 127) {
      shown += '^';
      shown += static_cast<char>(b == 127 ? '?' : b + 64);
    } else {
      shown += c;
    }
  }
  return shown;
}

// The files of an example that are not data files of its world.
bool is_world_file(const std::string& name) {
  return name != "walkthrough.in" && name != "walkthrough.out" && name != "walkthrough.trace" &&
         !name.ends_with(".sh");
}

std::vector<std::string> example_names() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(EXAMPLES)) {
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// "<example>/<file>" to the text of the fenced block under its caption, a
// line **<example>/<file>** or **<file>**, beside the folder `<example>`,
// either followed by a note that the file has no last line end or that it is
// shown as cat -v shows it. Every fenced block of the guide is an example.
struct Block {
  std::string text;
  bool cat_v = false;  // the file's bytes as cat -v shows them
};

std::map<std::string, Block> captioned_blocks(const std::string& guide) {
  std::map<std::string, Block> blocks;
  std::istringstream lines(guide);
  std::string caption;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("```")) {
      caption = line;
      continue;
    }
    bool no_line_end = caption.ends_with(NO_LINE_END);
    if (no_line_end) caption.resize(caption.size() - NO_LINE_END.size());
    bool cat_v = caption.ends_with(AS_CAT_V);
    if (cat_v) caption.resize(caption.size() - AS_CAT_V.size());
    std::string name = caption.size() > 4 && caption.starts_with("**") && caption.ends_with("**")
                           ? caption.substr(2, caption.size() - 4)
                           : "";
    // A file that goes beside the world's folder, not into it (a script, the
    // typed commands): **<file>**, beside the folder `<example>`.
    const std::string beside = "**, beside the folder `";
    if (std::size_t at = caption.find(beside);
        caption.starts_with("**") && at != std::string::npos && caption.ends_with("`")) {
      std::string example = caption.substr(at + beside.size());
      example.pop_back();
      name = example + "/" + caption.substr(2, at - 2);
    }
    EXPECT_NE(name.find('/'), std::string::npos) << "a block without a caption: " << caption;
    std::string text;
    for (std::string body; std::getline(lines, body) && body != "```";) text += body + "\n";
    if (no_line_end && !text.empty()) text.pop_back();
    EXPECT_EQ(blocks.count(name), 0u) << name << " is shown twice";
    blocks[name] = {text, cat_v};
    caption.clear();
  }
  return blocks;
}

// What a terminal shows, as a log: typed lines are echoed, a backspace moves
// the cursor back over the row, a pause for a key keeps a copy of the row as
// it stood while the game waited, and control bytes other than the line
// feed show as ^G, ^[ and so on. Trailing blanks of a row are not shown.
// A world with display strings (Color.DAT) is shown byte for byte instead:
// its strings would take room on the row, so backspaces show as ^H and
// move nothing.
class Screen {
 public:
  explicit Screen(bool byte_for_byte) : byte_for_byte_(byte_for_byte) {}
  void put(std::string_view bytes) {
    for (char c : bytes) {
      auto b = static_cast<unsigned char>(c);
      if (c == '\n') {
        end_row();
      } else if (c == '\b' && !byte_for_byte_) {
        if (column_ > 0) --column_;
      } else if (b < 32 || b == 127) {
        place('^');
        place(static_cast<char>(b == 127 ? '?' : b + 64));
      } else {
        place(c);
      }
    }
  }
  void pause() {
    if (!byte_for_byte_) keep_row();
  }
  std::string log() const { return log_ + shown(row_); }

 private:
  void place(char c) {
    if (column_ < row_.size()) {
      row_[column_] = c;
    } else {
      row_.push_back(c);
    }
    ++column_;
  }
  void keep_row() { log_ += shown(row_) + "\n"; }
  void end_row() {
    keep_row();
    row_.clear();
    column_ = 0;
  }
  static std::string shown(const std::string& row) {
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  bool byte_for_byte_;
  std::string row_, log_;
  std::size_t column_ = 0;
};

// The player at a terminal, typing the walkthrough; what the engine tells
// the author comes on the same screen.
class TerminalScreenConsole : public Console {
 public:
  TerminalScreenConsole(std::string typed, bool byte_for_byte)
      : screen(byte_for_byte), typed_(std::move(typed)), input_([this] { return typed_.next(); }) {}
  void write(std::string_view bytes) override { screen.put(bytes); }
  std::optional<std::string> read_line(std::size_t max_length) override {
    std::optional<std::string> line = input_.read_line(std::string::npos);
    if (line) screen.put(*line + "\n");
    if (line && line->size() > max_length) line->resize(max_length);
    return line;
  }
  std::optional<unsigned char> read_key() override {
    screen.pause();
    return input_.read_byte();
  }
  void warn(std::string_view message) override { screen.put(message); }
  Screen screen;

 private:
  MemoryByteSource typed_;
  LineInput input_;
};

// The rule lines quoted in the running text, `?TIL KEY USER` or `*INP 10`:
// each is part of a line of some example world.
std::vector<std::string> quoted_rule_lines(const std::string& guide) {
  std::vector<std::string> quoted;
  std::istringstream lines(guide);
  bool in_block = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("```")) in_block = !in_block;
    if (in_block) continue;
    for (std::size_t open = line.find('`'); open != std::string::npos;) {
      std::size_t close = line.find('`', open + 1);
      if (close == std::string::npos) break;
      std::string span = line.substr(open + 1, close - open - 1);
      if (span.size() > 1 && (span[0] == '?' || span[0] == '*') && span[1] >= 'A' &&
          span[1] <= 'Z') {
        quoted.push_back(span);
      }
      open = line.find('`', close + 1);
    }
  }
  return quoted;
}

// The debug example is played with its pass phrase, as the guide shows.
EngineOptions options_for(const std::string& example) {
  EngineOptions options;
  if (example == "debug") {
    options.pass_phrase = "secret";
    options.debug_digest = 0xA1ED;
  }
  return options;
}

// The example's world: the minimal world with the example's files added.
std::unique_ptr<FixtureWorld> world_of(const std::string& example) {
  auto world = std::make_unique<FixtureWorld>("guide/" + BASE);
  for (const auto& entry : fs::directory_iterator(EXAMPLES / example)) {
    std::string name = entry.path().filename().string();
    if (is_world_file(name)) world->put(name, read_file(entry.path()));
  }
  return world;
}

struct Played {
  std::string screen;
  int exit_code = -1;
};

Played play_on_screen(const std::string& example, const std::string& typed) {
  std::unique_ptr<FixtureWorld> world = world_of(example);
  TempFolder saves_folder;
  TerminalScreenConsole console(typed, fs::exists(EXAMPLES / example / "Color.DAT"));
  DiskDataDirectory data(world->folder());
  DiskSaveFiles saves(saves_folder.path());
  auto engine = std::make_unique<Engine>(console, data, saves, options_for(example));
  Played played;
  played.exit_code = run_game(*engine);
  played.screen = console.screen.log();
  // The data folder is a fresh one in every run; the guide calls it packed.
  for (std::size_t at; (at = played.screen.find(world->folder().string())) != std::string::npos;) {
    played.screen.replace(at, world->folder().string().size(), "packed");
  }
  return played;
}

TEST(Guide, EveryExampleBlockIsItsFixtureFile) {
  std::map<std::string, Block> blocks = captioned_blocks(read_file(GUIDE));
  std::set<std::string> shown;
  for (const auto& [name, block] : blocks) {
    fs::path file = EXAMPLES / name;
    ASSERT_TRUE(fs::is_regular_file(file)) << name << " is shown but not a fixture file";
    std::string bytes = read_file(file);
    EXPECT_EQ(block.text, block.cat_v ? as_cat_v(bytes) : bytes) << name;
    shown.insert(name);
  }
  // And every file an example is made of is shown, so no part of a world
  // that the guide plays is hidden from its reader; an empty file is named
  // in the text instead.
  for (const std::string& example : example_names()) {
    for (const auto& entry : fs::directory_iterator(EXAMPLES / example)) {
      std::string name = example + "/" + entry.path().filename().string();
      if (entry.path().filename() == "walkthrough.in" || fs::file_size(entry.path()) == 0) continue;
      EXPECT_EQ(shown.count(name), 1u) << name << " is not shown in the guide";
    }
  }
}

TEST(Guide, EveryRuleLineInTheTextIsPartOfAnExample) {
  std::string worlds;
  for (const std::string& example : example_names()) {
    for (const auto& entry : fs::directory_iterator(EXAMPLES / example)) {
      if (is_world_file(entry.path().filename().string())) worlds += read_file(entry.path());
    }
  }
  for (const std::string& quoted : quoted_rule_lines(read_file(GUIDE))) {
    EXPECT_NE(worlds.find(quoted), std::string::npos) << quoted << " is in no example world";
  }
}

TEST(Guide, EveryWalkthroughPlaysAsShown) {
  for (const std::string& example : example_names()) {
    fs::path folder = EXAMPLES / example;
    if (!fs::exists(folder / "walkthrough.in")) continue;
    SCOPED_TRACE(example);
    Played played = play_on_screen(example, read_file(folder / "walkthrough.in"));
    EXPECT_EQ(played.exit_code, 0);
    std::string expected = read_file(folder / "walkthrough.out");
    EXPECT_EQ(played.screen, expected);
    if (played.screen != expected) {
      // The screen as played, for whoever mends the example or the engine.
      fs::path actual = fs::current_path() / "guide-actual" / (example + ".out");
      fs::create_directories(actual.parent_path());
      write_file(actual, played.screen);
    }
  }
}

// The shell commands of the guide (the <example>/*.sh files), run by the
// shell with the real programs beside a folder <example> that holds the
// example's world as plain text and the file walkthrough.in: what they print
// is what the engine prints when it plays the world here, and the trace of
// the rules they write, walkthrough.trace, is the example's.
TEST(Guide, EveryShellExampleRunsAsShown) {
  const std::string bin = fs::path(KADRUNE_BINARY).parent_path().string();
  int scripts = 0;
  for (const std::string& example : example_names()) {
    for (const auto& script : fs::directory_iterator(EXAMPLES / example)) {
      if (script.path().extension() != ".sh") continue;
      SCOPED_TRACE(example + "/" + script.path().filename().string());
      ++scripts;
      const std::string typed = read_file(EXAMPLES / example / "walkthrough.in");
      GameRun expected = play(*world_of(example), typed, options_for(example));

      TempFolder here;
      fs::create_directory(here.path() / example);
      for (const std::string& from : {BASE, example}) {
        for (const auto& entry : fs::directory_iterator(EXAMPLES / from)) {
          std::string name = entry.path().filename().string();
          if (is_world_file(name))
            write_file(here.path() / example / name, read_file(entry.path()));
        }
      }
      write_file(here.path() / "walkthrough.in", typed);
      ProgramRun run = run_program("/bin/sh", {.arguments = {script.path().string()},
                                               .folder = here.path(),
                                               .settings = {{"PATH", bin + ":/usr/bin:/bin"},
                                                            {"KADRUNE_SCRAMBLE_KEY", {}},
                                                            {"KADRUNE_DEBUG_DIGEST", {}}}});
      EXPECT_EQ(run.err, expected.warnings);
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(run.out, expected.output);
      const fs::path trace = EXAMPLES / example / "walkthrough.trace";
      if (fs::exists(trace)) {
        ASSERT_TRUE(fs::exists(here.path() / "walkthrough.trace")) << "no trace was written";
        EXPECT_EQ(read_file(here.path() / "walkthrough.trace"), read_file(trace));
      }
    }
  }
  EXPECT_GT(scripts, 0) << "the shell examples are not found";
}

}  // namespace
}  // namespace kadrune::testing
