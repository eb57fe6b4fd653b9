// The autosave in process: a game resumed from it goes on as the game played
// straight; what is kept at each prompt; the endings that remove it; a write
// killed or failing at every step of its commit; and its file's form.
#include "shell/autosave.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine.h"
#include "shell/play_image.h"
#include "shell/turn_loop.h"
#include "support/failing_disk.h"
#include "support/files.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

const std::string KEY = "world-0123456789abcdef";
const std::string FILE_NAME = KEY + ".autosave";
const std::string WORLD = "/games/world";

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// One run of the program in process, on a world, with the autosave kept in
// a folder: started anew or resumed from the autosave.
struct PlayedRun {
  std::string output;
  std::string told;           // what the autosave told the player
  std::string prompt_colour;  // the status colour the prompt begins with
  std::string normal_colour;
  int exit_code = -1;
};

PlayedRun run_with_autosave(const FixtureWorld& world, const std::filesystem::path& state,
                            const std::string& input, bool resume, SaveFiles* disk = nullptr) {
  ScriptedConsole console(input);
  DiskDataDirectory data(world.folder());
  DiskSaveFiles saves(world.folder());
  DiskSaveFiles plain(state, true);
  PlayedRun run;
  Autosave autosave(disk != nullptr ? *disk : plain, KEY, world.folder().string(),
                    (state / FILE_NAME).string(),
                    [&](const std::string& text) { run.told += text; });
  auto engine = std::make_unique<Engine>(console, data, saves);
  std::string image;
  PlayOptions options;
  options.keeper = &autosave;
  if (resume) {
    Outcome<std::string> read = autosave.read();
    EXPECT_TRUE(read.ok()) << read.reason();
    if (!read) return run;
    image = *read;
    Status resumed = resume_game(*engine, image);
    EXPECT_TRUE(resumed.ok()) << resumed.reason();
    options.resumed = true;
  }
  run.exit_code = run_game(*engine, options);
  run.output = console.output();
  run.prompt_colour = engine->colors.status;
  run.normal_colour = engine->colors.normal;
  return run;
}

// The sample game, as the build scrambled it: persons on their timetables,
// random rooms, the jive switch, a comma queue, SAVE and RESTORE.
void copy_school_world(FixtureWorld& world) {
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_SCHOOL_WORLD)) {
    world.put_raw(entry.path().filename().string(), read_file(entry.path()));
  }
}

const std::vector<std::string> LINES = {
    "get lantern",
    "s",
    "e",
    "u",
    "w,get matchbox",
    "light lantern",
    "e",
    "SAVE\nPOINT",
    "d",
    "wait",
    "jive on",
    "s",
    "RESTORE\nPOINT",
    "e",
    "wait",
    "",
    "d",
    "e",
    "get ladder",
    "w",
    "info",
    "i",
};

TEST(Autosave, AGameResumedFromItGoesOnAsTheGamePlayedStraight) {
  FixtureWorld world(PlainFiles{});
  copy_school_world(world);
  TempFolder straight_state;
  const PlayedRun straight = run_with_autosave(world, straight_state.path(), joined(LINES), false);
  ASSERT_EQ(straight.exit_code, 0);
  for (long cut : {1L, 5L, 11L, 13L}) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " lines");
    TempFolder state;
    // The input ends after the cut: the game ends at its prompt, and the
    // autosave is kept.
    const std::vector<std::string> before(LINES.begin(), LINES.begin() + cut);
    const std::vector<std::string> after(LINES.begin() + cut, LINES.end());
    const PlayedRun first = run_with_autosave(world, state.path(), joined(before), false);
    ASSERT_EQ(first.exit_code, 0);
    ASSERT_EQ(names_in(state.path()), std::set<std::string>{FILE_NAME});
    const PlayedRun resumed = run_with_autosave(world, state.path(), joined(after), true);
    ASSERT_EQ(resumed.exit_code, 0);
    // The first game ends with the prompt it waited at, then the end of
    // input's normal colour and line end; the resumed one begins with that
    // prompt, and goes on as the straight game.
    const std::string ending = first.normal_colour + "\n";
    ASSERT_TRUE(first.output.ends_with(ending));
    const std::string shown = first.output.substr(0, first.output.size() - ending.size());
    const std::string prompt = shown.substr(shown.rfind(first.prompt_colour + "\n"));
    EXPECT_TRUE(resumed.output.starts_with(prompt)) << resumed.output;
    EXPECT_EQ(shown + resumed.output.substr(prompt.size()), straight.output);
    EXPECT_EQ(resumed.told, "");
  }
}

// A world of one room whose rules end the game two ways.
void make_small_world(FixtureWorld& world) {
  world.put("Init.DAT", "*SCR \"Hall\"\n");
  world.put("27.DAT",
            "Hall\n"
            "?OWL \"SEARCH\"\n*PRI \"You find nothing.\"\n.\n"
            "?OWL \"JUMP\"\n*PRI \"You fall.\"\n*DIE\n.\n"
            "?OWL \"SLEEP\"\n*PRI \"The end.\"\n*STOP\n.\n");
}

// What the folder holds after a game of the input, resumed from the
// autosave of a game of one search: the autosave of a game played straight
// to the same prompt, or none.
TEST(Autosave, KeptAtEveryPromptAfterAChangeAndRemovedWhenTheGameComesToItsEnd) {
  FixtureWorld world("spine");
  make_small_world(world);
  struct Case {
    std::string input;
    // The game the autosave holds afterwards, as the input of a game played
    // straight to the same prompt; none: no autosave.
    std::optional<std::string> holds;
  };
  const Case cases[] = {
      {"", "search\n"},  // the first prompt is not written
      {"search\nsearch\n", "search\nsearch\nsearch\n"},
      {"search\nquit\nn\n", "search\nsearch\nquit\nn\n"},
      {"search\nsearch,search\n\\undo\n", "search\nsearch\n"},
      {"search\n\\undo\n\\redo\n", "search\nsearch\n"},
      {"search\n\\restart\ny\n", "search\nsearch\n"},  // kept until the first move
      {"\\restart\ny\nsearch\nsearch\n", "search\nsearch\n"},
      {"search\nquit\ny\n", std::nullopt},
      {"search\njump\n", std::nullopt},
      {"search\nsleep\n", std::nullopt},
      {"quit\ny\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    TempFolder state, expected_state;
    run_with_autosave(world, state.path(), "search\n", false);
    const PlayedRun run = run_with_autosave(world, state.path(), c.input, true);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.told, "");
    if (!c.holds) {
      EXPECT_EQ(names_in(state.path()), std::set<std::string>{});
      continue;
    }
    ASSERT_EQ(names_in(state.path()), std::set<std::string>{FILE_NAME});
    run_with_autosave(world, expected_state.path(), *c.holds, false);
    EXPECT_EQ(read_file(state.path() / FILE_NAME), read_file(expected_state.path() / FILE_NAME));
  }
}

// Two images of a game: at its first prompt and after some moves.
struct TwoImages {
  TwoImages() {
    FixtureWorld world("spine");
    make_small_world(world);
    EngineInWorld game(world, "search\nsearch\n");
    start_up(game.engine);
    earlier = capture_play_image(game.engine);
    play_turn(game.engine);
    play_turn(game.engine);
    later = capture_play_image(game.engine);
  }
  std::string earlier, later;
};

// What the autosave in the folder holds, read by the next game.
Outcome<std::string> next_read(const std::filesystem::path& state) {
  DiskSaveFiles plain(state, true);
  Autosave next(plain, KEY, WORLD, "", [](const std::string&) {});
  return next.read();
}

TEST(Autosave, KilledOrFailingAtEveryStepOfItsWriteTheEarlierOneStaysWhole) {
  const TwoImages images;
  auto with_earlier = [&](const std::filesystem::path& state) {
    DiskSaveFiles plain(state, true);
    Autosave autosave(plain, KEY, WORLD, "", [](const std::string&) {});
    ASSERT_TRUE(autosave.keep(images.earlier).ok());
  };
  int steps = 0;
  {
    TempFolder state;
    with_earlier(state.path());
    FailingSaveFiles counting(state.path(), FailingSaveFiles::ANY, -1, 0);
    Autosave autosave(counting, KEY, WORLD, "", [](const std::string&) {});
    ASSERT_TRUE(autosave.keep(images.later).ok());
    steps = counting.calls();
  }
  ASSERT_GT(steps, 15);
  int earlier = 0, later = 0;
  for (int n = 1; n <= steps; ++n) {
    for (int error : {0, EIO}) {
      SCOPED_TRACE("call " + std::to_string(n) + (error == 0 ? " killed" : " failing"));
      TempFolder state;
      with_earlier(state.path());
      FailingSaveFiles disk(state.path(), FailingSaveFiles::ANY, n, error);
      Autosave autosave(disk, KEY, WORLD, "", [](const std::string&) {});
      Status kept = Done{};
      if (error == 0) {
        EXPECT_THROW(autosave.keep(images.later), FailingSaveFiles::Killed);
      } else {
        kept = autosave.keep(images.later);
      }
      Outcome<std::string> next = next_read(state.path());
      ASSERT_TRUE(next.ok()) << next.reason();
      EXPECT_TRUE(*next == images.earlier || *next == images.later);
      // A write that failed and said it changed nothing did change nothing.
      if (!kept && kept.failure().changed_nothing) {
        EXPECT_EQ(*next, images.earlier);
      }
      (*next == images.earlier ? earlier : later) += 1;
      EXPECT_EQ(names_in(state.path()), std::set<std::string>{FILE_NAME});
    }
  }
  EXPECT_GT(earlier, 0);
  EXPECT_GT(later, 0);
}

TEST(Autosave, AWriteThatFailsIsToldOnceAndTriedAgainAtTheNextPrompt) {
  const TwoImages images;
  TempFolder state;
  std::string told;
  // Every file the first two writes create fails; the third goes through.
  FailingSaveFiles disk(state.path(), FailingSaveFiles::CREATE, 1, ENOSPC);
  Autosave autosave(disk, KEY, WORLD, "", [&](const std::string& text) { told += text; });
  autosave.at_prompt(images.earlier);
  EXPECT_EQ(names_in(state.path()), std::set<std::string>{});
  autosave.at_prompt(images.later);
  EXPECT_EQ(told, "kadrune: the game cannot be autosaved: cannot write " + FILE_NAME +
                      " (No space left on device)\n");
  autosave.at_prompt(images.later);
  EXPECT_EQ(told, "kadrune: the game cannot be autosaved: cannot write " + FILE_NAME +
                      " (No space left on device)\nkadrune: the game is autosaved again\n");
  EXPECT_EQ(*next_read(state.path()), images.later);
}

TEST(Autosave, TheFileIsReadOnlyWholeAndOnlyForItsWorld) {
  const TwoImages images;
  const std::string bytes = autosave_bytes(WORLD, images.later);
  EXPECT_EQ(*image_in_autosave(bytes, WORLD), images.later);
  EXPECT_TRUE(bytes.starts_with("kadrune autosave 1\n12 /games/world\n" +
                                std::to_string(images.later.size()) + " "));
  // Every shorter file, and every file with one byte changed, is refused.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_FALSE(image_in_autosave(bytes.substr(0, size), WORLD).ok()) << size;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x10);
    EXPECT_FALSE(image_in_autosave(changed, WORLD).ok()) << at;
  }
  struct Case {
    std::string bytes;
    std::string reason;
  };
  std::string bad_image = images.later;
  bad_image[PlayImageLayout::JIVE_AT] = 7;
  const Case cases[] = {
      {"", "is damaged (it does not begin as an autosave does)"},
      {"KADRUNE\n", "is damaged (it does not begin as an autosave does)"},
      {"kadrune autosave 2\n", "was written by another version of kadrune"},
      {autosave_bytes("/games/other\n", images.later),
       "is the autosave of the world in /games/other?"},
      {bytes + "x", "is damaged (it is not as long as it says)"},
      {autosave_bytes(WORLD, bad_image), "is damaged (a switch of the image is neither 0 nor 1)"},
  };
  for (const Case& c : cases) {
    Outcome<std::string> image = image_in_autosave(c.bytes, WORLD);
    ASSERT_FALSE(image.ok());
    EXPECT_EQ(image.reason(), c.reason);
  }
}

}  // namespace
}  // namespace kadrune::testing
