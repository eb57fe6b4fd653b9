// The real kadrune binary and its autosave: piped input keeps none unless
// asked, a game started beside one says so, --resume goes on with it, and
// --resume with none, a damaged or a foreign one says so in one line,
// changes nothing and ends with 1. Every run has a state folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "support/fixture_world.h"
#include "support/run_program.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

struct World {
  World() {
    world.put("Init.DAT", "*SCR \"Hall\"\n");
    world.put("27.DAT", "Hall\n?OWL \"SEARCH\"\n*PRI \"You find nothing.\"\n.\n");
  }
  ProgramRun play(const std::vector<std::string>& options, const std::string& input) const {
    std::vector<std::string> arguments = {"--data", world.folder().string()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return run_program(KADRUNE_BINARY, {.arguments = arguments,
                                        .input = input,
                                        .settings = {{"XDG_STATE_HOME", state.path().string()}}});
  }
  fs::path folder() const { return state.path() / "kadrune"; }
  // The one autosave in the folder.
  fs::path file() const {
    for (const auto& entry : fs::directory_iterator(folder())) return entry.path();
    return {};
  }
  // Every file under the state folder, with its bytes.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    if (!fs::exists(state.path())) return all;
    for (const auto& entry : fs::recursive_directory_iterator(state.path())) {
      all[entry.path().string()] = entry.is_regular_file() ? read_file(entry.path()) : "(folder)";
    }
    return all;
  }
  FixtureWorld world{"spine"};
  TempFolder state;
};

const std::string PROMPT_26 = "\nHall - Monday,  5:26 Am\n>";
const std::string PROMPT_28 = "\nHall - Monday,  5:28 Am\n>";
const std::string PROMPT_30 = "\nHall - Monday,  5:30 Am\n>";

TEST(AutosaveProgram, PipedInputKeepsOneOnlyWhenAskedAndResumeGoesOnWithIt) {
  World w;
  // Piped, without --autosave: the state folder is not even looked at.
  ProgramRun piped = w.play({}, "search\n");
  EXPECT_EQ(piped.out, WAIT_MARK + PROMPT_26 + "You find nothing.\n" + PROMPT_28 + "\n");
  EXPECT_EQ(w.contents().size(), 0u);

  ProgramRun kept = w.play({"--autosave"}, "search\n");
  EXPECT_EQ(kept.out, piped.out);
  EXPECT_EQ(kept.err, "");
  ASSERT_EQ(w.contents().size(), 2u);  // the folder and the autosave
  const fs::path file = w.file();
  EXPECT_TRUE(file.filename().string().starts_with(w.world.folder().filename().string() + "-"));
  EXPECT_EQ(file.extension(), ".autosave");

  // Resumed: the header line and the prompt it stood at, and on.
  ProgramRun resumed = w.play({"--resume", "--autosave"}, "search\n");
  EXPECT_EQ(resumed.out, PROMPT_28 + "You find nothing.\n" + PROMPT_30 + "\n");
  EXPECT_EQ(resumed.err, "");

  // A game started anew beside it says so, and its first move replaces it.
  const std::string before = read_file(file);
  ProgramRun beside = w.play({"--autosave"}, "");
  EXPECT_EQ(beside.err, "kadrune: a game of this world is autosaved in " + file.string() +
                            "; --resume goes on with it, and this game's first move replaces "
                            "it\n");
  EXPECT_EQ(beside.out, WAIT_MARK + PROMPT_26 + "\n");
  EXPECT_EQ(read_file(file), before);
  w.play({"--autosave"}, "search\n");
  EXPECT_EQ(w.play({"--resume"}, "").out, PROMPT_28 + "\n");

  // Piped --resume without --autosave goes on without keeping it up.
  w.play({"--resume"}, "search\nsearch\n");
  EXPECT_EQ(w.play({"--resume"}, "").out, PROMPT_28 + "\n");

  // QUIT confirmed removes it.
  ProgramRun quit = w.play({"--resume", "--autosave"}, "quit\ny\n");
  EXPECT_EQ(quit.exit_code, 0);
  EXPECT_FALSE(fs::exists(file));
}

TEST(AutosaveProgram, ResumeWithNoneADamagedOrAForeignOneSaysSoInOneLineAndChangesNothing) {
  World w;
  const std::string world = fs::canonical(w.world.folder()).string();
  // The autosave of another world, under this world's name.
  World other;
  other.play({"--autosave"}, "search\n");
  const std::string foreign = read_file(other.file());
  w.play({"--autosave"}, "search\n");
  const fs::path file = w.file();
  const std::string good = read_file(file);
  const std::string none = "kadrune: no game of the world in " + world + " is autosaved";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string error;
  };
  const Case cases[] = {
      {"no state folder", [&] { fs::remove_all(w.folder()); }, none},
      {"no autosave", [&] { fs::remove(file); }, none},
      {"cut short", [&] { write_file(file, good.substr(0, good.size() - 1)); },
       "kadrune: the autosave " + file.string() + " is damaged (it is not as long as it says)"},
      {"no autosave at all", [&] { write_file(file, "hello\n"); },
       "kadrune: the autosave " + file.string() +
           " is damaged (it does not begin as an autosave does)"},
      {"another world's", [&] { write_file(file, foreign); },
       "kadrune: the autosave " + file.string() + " is the autosave of the world in " +
           fs::canonical(other.world.folder()).string()},
      {"a folder",
       [&] {
         fs::remove(file);
         fs::create_directory(file);
       },
       "kadrune: the autosave " + file.string() + " cannot be read (not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (fs::is_directory(file)) fs::remove(file);
    fs::create_directories(w.folder());
    write_file(file, good);
    c.make();
    const auto before = w.contents();
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--resume"},
          std::vector<std::string>{"--resume", "--autosave"}}) {
      ProgramRun run = w.play(options, "search\n");
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err, c.error + "; nothing to resume\n");
      EXPECT_EQ(w.contents(), before);
    }
  }
}

}  // namespace
}  // namespace kadrune::testing
