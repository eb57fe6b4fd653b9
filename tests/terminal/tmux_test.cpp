// The game at a real terminal: tmux runs kadrune in a pseudo-terminal of its
// own, keys are typed with send-keys and the screen is read with
// capture-pane. A command is brought back with Up and edited with Left, a
// "[More]" is answered with one key, a line is edited across a change of the
// window's size, and the screen, its colours and the transcript are compared
// whole.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/line_editor.h"
#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

// The program found on PATH, or nothing.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// A tmux server of the test's own, on a socket in a temporary folder, with
// one window of 80 by 30 and no status line.
class Tmux {
 public:
  Tmux() : program_(on_path("tmux")) {
    write_file(folder_.path() / "tmux.conf",
               "set -g default-terminal screen\n"
               "set -g status off\n");
  }
  ~Tmux() {
    if (started_) run({"kill-server"});
  }
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;

  // Starts the program in the window; the reason it could not, or nothing.
  // When the program ends, the window shows its exit status, "[exit N]", and
  // stays as it is.
  std::string start(const std::vector<std::string>& program, int columns = 80) {
    if (program_.empty()) return "tmux is not installed";
    // The shell outlives a Ctrl-C that the program takes, as a login shell
    // does: its trap is not the program's, which gets Ctrl-C as usual.
    const std::string then_wait =
        "trap : INT; \"$0\" \"$@\"; echo \"[exit $?]\"; exec cat >/dev/null";
    std::vector<std::string> words = {"new-session", "-d", "-x", std::to_string(columns), "-y",
                                      "30"};
    words.insert(words.end(), {"/bin/sh", "-c", then_wait});
    words.insert(words.end(), program.begin(), program.end());
    ProgramRun started = run(words);
    if (started.exit_code != 0) return "tmux cannot start a session: " + started.err;
    started_ = true;
    return "";
  }
  // The window made as wide as given, as when the player drags its edge.
  void resize(int columns) {
    EXPECT_EQ(run({"resize-window", "-x", std::to_string(columns)}).exit_code, 0);
  }
  void send_keys(const std::vector<std::string>& keys) {
    std::vector<std::string> words = {"send-keys"};
    words.insert(words.end(), keys.begin(), keys.end());
    EXPECT_EQ(run(words).exit_code, 0);
  }
  // The screen as text, from the first line that scrolled off it; with
  // colours, as the escape sequences that tmux writes for them.
  std::string screen(bool with_colours = false) {
    std::vector<std::string> words = {"capture-pane", "-p", "-S", "-"};
    if (with_colours) words.push_back("-e");
    return run(words).out;
  }
  // The program the window runs, a child of its shell: -1 when there is
  // none.
  pid_t program_pid() {
    std::string shell = run({"display-message", "-p", "#{pane_pid}"}).out;
    std::ifstream children("/proc/" + shell.substr(0, shell.find('\n')) + "/task/" +
                           shell.substr(0, shell.find('\n')) + "/children");
    pid_t child = -1;
    children >> child;
    return child;
  }
  // Waits up to 20 seconds until the game reads the keyboard itself, a key
  // in raw mode or a line in the line editor: the terminal neither echoes
  // nor edits. Keys typed before that would be type-ahead.
  void wait_until_the_game_reads() {
    std::string terminal = run({"display-message", "-p", "#{pane_tty}"}).out;
    if (!terminal.empty() && terminal.back() == '\n') terminal.pop_back();
    int fd = ::open(terminal.c_str(), O_RDONLY | O_NOCTTY);
    ASSERT_GE(fd, 0) << terminal;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool reading = false;
    while (!reading && std::chrono::steady_clock::now() < deadline) {
      struct termios settings;
      reading = ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & (ECHO | ICANON)) == 0;
      if (!reading) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
    EXPECT_TRUE(reading) << "the game does not read the keyboard itself";
  }
  // Waits up to 20 seconds for the screen to hold the text; the screen.
  std::string wait_for(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::string shown = screen();
    while (shown.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      shown = screen();
    }
    EXPECT_NE(shown.find(text), std::string::npos) << "waited for [" << text << "]:\n" << shown;
    return shown;
  }

 private:
  ProgramRun run(const std::vector<std::string>& words) {
    ProgramSetup setup;
    setup.arguments = {"-S", (folder_.path() / "socket").string(), "-f",
                       (folder_.path() / "tmux.conf").string()};
    setup.arguments.insert(setup.arguments.end(), words.begin(), words.end());
    setup.settings = {{"TMUX", std::nullopt}};
    return run_program(program_, setup);
  }

  std::string program_;
  TempFolder folder_;
  bool started_ = false;
};

// The screen's lines without the blank ones at its end.
std::vector<std::string> lines_of(const std::string& screen) {
  std::vector<std::string> lines;
  std::stringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

TEST(RealTerminal, CommandsRecalledAndEditedAPauseAnsweredAndTheTranscript) {
  FixtureWorld world("spine");
  world.put("Color.DAT", "\x1b[36m\n\x1b[33m\n\x1b[32m\n\x1b[0m\n");
  world.put("Init.DAT", "*SCR \"Hall\"\n");
  world.put("27.DAT",
            "Hall\n"
            "?OWL \"SEARCH\"\n*PRI \"You find nothing.\"\n.\n"
            "?OWL \"REST\"\n*PRI \"You sit down.\"\n*MOR\n*PRI \"You stand up.\"\n.\n");
  TempFolder here;
  const fs::path log = here.path() / "game.log";
  Tmux tmux;
  std::string refused =
      tmux.start({KADRUNE_BINARY, "--data", world.folder().string(), "--transcript", log.string()});
  if (!refused.empty()) GTEST_SKIP() << refused;

  tmux.wait_for("Hall - Monday,  5:26 Am\n>");
  tmux.send_keys({"search", "Enter"});
  tmux.wait_for("Hall - Monday,  5:28 Am\n>");
  if (LineEditor::in_this_build()) {
    // Up brings back SEARCH; Left twice and X make it SEARXCH.
    tmux.send_keys({"Up"});
    tmux.wait_for("5:28 Am\n>search");
    tmux.send_keys({"Left", "Left", "X", "Enter"});
  } else {
    tmux.send_keys({"searXch", "Enter"});
  }
  tmux.wait_for("Hall - Monday,  5:30 Am\n>");
  // The same command typed as it is: its line must look the same.
  tmux.send_keys({"searXch", "Enter"});
  tmux.wait_for("Hall - Monday,  5:32 Am\n>");
  tmux.send_keys({"rest", "Enter"});
  tmux.wait_for("You sit down.\n[More]");
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"x"});  // one key, not echoed, and no Return
  tmux.wait_for("Hall - Monday,  5:34 Am\n>");
  tmux.send_keys({"quit", "Enter"});
  tmux.wait_for("contine.\n>");
  tmux.send_keys({"y", "Enter"});
  tmux.wait_for("Bye!\n[exit 0]");

  const std::vector<std::string> game = {
      "",
      "Hall - Monday,  5:26 Am",
      ">search",
      "You find nothing.",
      "",
      "Hall - Monday,  5:28 Am",
      ">searXch",
      "",
      "Hall - Monday,  5:30 Am",
      ">searXch",
      "",
      "Hall - Monday,  5:32 Am",
      ">rest",
      "You sit down.",
      "You stand up.",
      "",
      "Hall - Monday,  5:34 Am",
      ">quit",
      "Type [Y]es to quit, [N]o to contine.",
      ">y",
      "",
      "Bye!",
  };
  std::vector<std::string> screen = game;
  screen.push_back("[exit 0]");
  EXPECT_EQ(lines_of(tmux.screen()), screen);

  // In colour, the typed command has the prompt in the highlight colour and
  // the command in the input colour. The edited one the same, but where the
  // editor drew the line anew, as it does to bring back a line, the colours
  // are not written again: the prompt is drawn in the one in effect.
  std::vector<std::string> coloured = lines_of(tmux.screen(true));
  ASSERT_GT(coloured.size(), 10u);
  EXPECT_EQ(coloured[9], "\x1b[33m>\x1b[32msearXch");
  EXPECT_EQ(coloured[6], LineEditor::in_this_build() ? "\x1b[32m>searXch" : coloured[9]);

  // The transcript: the same game, line for line, and nothing else.
  std::string expected_log;
  for (const std::string& line : game) expected_log += line + "\n";
  EXPECT_EQ(read_file(log), expected_log);
}

// Ctrl-C asks first, at the prompt and at a pause; no goes on with the game
// as it was, yes ends it as the end of input does, with exit code 130. The
// question is the program's, not the game's: the transcript has none of it.
TEST(RealTerminal, CtrlCAsksBeforeTheGameEnds) {
  FixtureWorld world("spine");
  world.put("Init.DAT", "*SCR \"Hall\"\n");
  world.put("27.DAT", "Hall\n?OWL \"REST\"\n*PRI \"You sit down.\"\n*MOR\n*PRI \"Up.\"\n.\n");
  TempFolder here;
  const fs::path log = here.path() / "game.log";
  Tmux tmux;
  std::string refused =
      tmux.start({KADRUNE_BINARY, "--data", world.folder().string(), "--transcript", log.string()});
  if (!refused.empty()) GTEST_SKIP() << refused;
  // The screen as tmux gives it has no blanks at the ends of its lines.
  const std::string asked = "Quit the game? [Y]es, [N]o (Ctrl-C again quits at once)";
  const std::string question = asked + " ";
  // With the line editor the line typed so far is kept; the terminal's own
  // line editing drops it (and shows ^C).
  const bool editor = LineEditor::in_this_build();
  tmux.wait_for("5:26 Am\n>");
  if (editor) tmux.wait_until_the_game_reads();
  tmux.send_keys({"-l", "res"});
  tmux.wait_for(">res");
  tmux.send_keys({"C-c"});
  tmux.wait_for(asked);
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"n"});
  tmux.wait_for(question + "n\n>" + (editor ? "res" : ""));
  tmux.send_keys({editor ? "t" : "rest", "Enter"});
  tmux.wait_for("[More]");
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"C-c"});
  tmux.wait_for("[More]\n" + asked);
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"n"});
  tmux.wait_for(question + "n\n[More]");
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"x"});
  tmux.wait_for("5:28 Am\n>");
  if (editor) tmux.wait_until_the_game_reads();
  tmux.send_keys({"C-c"});
  tmux.wait_for(asked);
  tmux.wait_until_the_game_reads();
  tmux.send_keys({"y"});
  tmux.wait_for("[exit 130]");
  const std::vector<std::string> screen = {
      "",
      "Hall - Monday,  5:26 Am",
      editor ? ">res" : ">res^C",
      question + "n",
      ">rest",
      "You sit down.",
      "[More]",
      question + "n",
      "Up.",
      "",
      "Hall - Monday,  5:28 Am",
      editor ? ">" : ">^C",
      question + "y",
      "[exit 130]",
  };
  EXPECT_EQ(lines_of(tmux.screen()), screen);
  EXPECT_EQ(read_file(log),
            "\nHall - Monday,  5:26 Am\n>rest\nYou sit down.\nUp.\n\nHall - Monday,  5:28 Am\n>\n");
}

// The game at a terminal keeps itself after every move: killed outright, it
// is resumed at the prompt it stood at, and QUIT removes the autosave.
TEST(RealTerminal, AGameKilledIsResumedWhereItStood) {
  FixtureWorld world("spine");
  world.put("Init.DAT", "*SCR \"Hall\"\n");
  world.put("27.DAT", "Hall\n?OWL \"SEARCH\"\n*PRI \"You find nothing.\"\n.\n");
  TempFolder state;
  const std::vector<std::string> game = {"env", "XDG_STATE_HOME=" + state.path().string(),
                                         KADRUNE_BINARY, "--data", world.folder().string()};
  {
    Tmux tmux;
    std::string refused = tmux.start(game);
    if (!refused.empty()) GTEST_SKIP() << refused;
    tmux.wait_for("5:26 Am\n>");
    tmux.send_keys({"search", "Enter"});
    tmux.wait_for("5:28 Am\n>");
    tmux.send_keys({"search", "Enter"});
    tmux.wait_for("5:30 Am\n>");
    const pid_t program = tmux.program_pid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(::kill(program, SIGKILL), 0);
    tmux.wait_for("[exit 137]");
  }
  Tmux tmux;
  std::vector<std::string> resume = game;
  resume.push_back("--resume");
  ASSERT_EQ(tmux.start(resume), "");
  tmux.wait_for("5:30 Am\n>");
  tmux.send_keys({"search", "Enter"});
  tmux.wait_for("5:32 Am\n>");
  tmux.send_keys({"quit", "Enter"});
  tmux.wait_for("contine.\n>");
  tmux.send_keys({"y", "Enter"});
  tmux.wait_for("[exit 0]");
  const std::vector<std::string> screen = {
      "",
      "Hall - Monday,  5:30 Am",
      ">search",
      "You find nothing.",
      "",
      "Hall - Monday,  5:32 Am",
      ">quit",
      "Type [Y]es to quit, [N]o to contine.",
      ">y",
      "",
      "Bye!",
      "[exit 0]",
  };
  EXPECT_EQ(lines_of(tmux.screen()), screen);
  EXPECT_EQ(names_in(state.path() / "kadrune"), std::set<std::string>{});
}

// The window grows and shrinks while a line that wraps is typed: the line is
// drawn again where it stands, and Home goes to its start, not into the
// header line above it.
// Display strings that show characters of their own (the guide's {s}, {h},
// {i}, {n}) move where the typing begins, which the line editor cannot know:
// the line is then typed as the terminal itself edits it, and nothing the
// player typed is drawn over or shifted.
TEST(RealTerminal, TypingAfterDisplayStringsThatShowCharactersKeepsWhatWasTyped) {
  FixtureWorld world("spine");
  world.put("Color.DAT", "{s}\n{h}\n{i}\n{n}\n");
  Tmux tmux;
  std::string refused = tmux.start({KADRUNE_BINARY, "--data", world.folder().string()});
  if (!refused.empty()) GTEST_SKIP() << refused;
  tmux.wait_for("5:26 Am{h}\n>{i}");
  tmux.send_keys({"-l", "12345678"});
  tmux.send_keys({"Left", "X"});
  const std::vector<std::string> lines = lines_of(tmux.wait_for("X"));
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().substr(0, 12), ">{i}12345678") << lines.back();
}

TEST(RealTerminal, ALineIsEditedAcrossAChangeOfTheWindowsSize) {
  if (!LineEditor::in_this_build()) GTEST_SKIP() << "this build has no line editing";
  FixtureWorld world("spine");
  world.put("Init.DAT", "*SCR \"The Library\"\n");
  world.put("27.DAT", "The Library\n");
  const std::string typed = "say " + std::string(56, 'a');  // 61 columns with the prompt
  struct Case {
    int before, after;
  };
  for (const Case& c : {Case{40, 100}, Case{100, 40}}) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after) + " columns");
    Tmux tmux;
    std::string refused = tmux.start({KADRUNE_BINARY, "--data", world.folder().string()}, c.before);
    if (!refused.empty()) GTEST_SKIP() << refused;
    tmux.wait_for("5:26 Am\n>");
    tmux.wait_until_the_game_reads();
    tmux.send_keys({"-l", typed});
    tmux.wait_for("aaaa\n");
    tmux.resize(c.after);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    tmux.send_keys({"Home", "X", "End", "Y", "Enter"});
    tmux.wait_for("5:28 Am\n>");
    tmux.send_keys({"quit", "Enter"});
    tmux.wait_for("contine.\n>");
    tmux.send_keys({"y", "Enter"});
    tmux.wait_for("[exit 0]");
    std::vector<std::string> expected = {"", "The Library - Monday,  5:26 Am"};
    const std::string edited = ">X" + typed + "Y";
    for (std::size_t at = 0; at < edited.size(); at += static_cast<std::size_t>(c.after)) {
      expected.push_back(edited.substr(at, static_cast<std::size_t>(c.after)));
    }
    for (const char* line : {"", "The Library - Monday,  5:28 Am", ">quit",
                             "Type [Y]es to quit, [N]o to contine.", ">y", "", "Bye!",
                             "[exit 0]"}) {
      expected.push_back(line);
    }
    EXPECT_EQ(lines_of(tmux.screen()), expected);
  }
}

}  // namespace
}  // namespace kadrune::testing
