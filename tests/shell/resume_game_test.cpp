// A game resumed from the image taken at its prompt goes on as the game
// played straight: the same screen from that prompt on, the same saved set;
// an image that cannot be resumed changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "shell/play_image.h"
#include "shell/turn_loop.h"
#include "support/files.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

// The sample game, as the build scrambled it: persons on timetables, random
// draws, the jive switch, many rooms.
void copy_school_world(FixtureWorld& world) {
  for (const auto& entry : std::filesystem::directory_iterator(KADRUNE_SCHOOL_WORLD)) {
    world.put_raw(entry.path().filename().string(), read_file(entry.path()));
  }
}

struct Played {
  std::string output;
  std::string image;  // at the prompt where the input ended
  std::string saved;  // the set CHECK, when the input saved one
};

Played play_game(const std::string& input, const std::string* resume = nullptr) {
  FixtureWorld world(PlainFiles{});
  copy_school_world(world);
  EngineInWorld game(world, input);
  PlayOptions options;
  if (resume != nullptr) {
    Status resumed = resume_game(game.engine, *resume);
    EXPECT_TRUE(resumed) << resumed.reason();
    options.resumed = true;
  }
  EXPECT_EQ(run_game(game.engine, options), 0);
  Played played{game.console.output(), capture_play_image(game.engine), {}};
  for (const char* extension : {".USR", ".ITM", ".TCH", ".PZL", ".DAT"}) {
    std::filesystem::path file = world.folder() / (std::string("CHECK") + extension);
    if (std::filesystem::exists(file)) played.saved += read_file(file);
  }
  return played;
}

// Up to a prompt, then on from it: across rooms, a comma queue, a RESTORE,
// waits while persons walk, the jive switch, an undo before the prompt.
const std::string BEFORE =
    "get lantern\ns\ne\nu\nw,get matchbox\nlight lantern\ne\nSAVE\nPOINT\n"
    "d\nwait\ns\nRESTORE\nPOINT\njive on\ne\nwait\n\\undo\n";
const std::string AFTER = "wait\nd\ne\nget ladder\nw\ninfo\nSAVE\nCHECK\n\\undo\ni\n";

TEST(Resume, GoesOnAtThePromptAsPlayingStraight) {
  Played straight = play_game(BEFORE + AFTER);
  Played first = play_game(BEFORE);
  Played resumed = play_game(AFTER, &first.image);
  // Up to the prompt the first part ended at, the two games are one; from
  // that prompt on, shown again first, the resumed game is the straight one.
  const std::string undone = "[Undone: wait]\n";
  auto up_to_the_prompt = [&](const std::string& output) {
    return output.substr(0, output.find(undone) + undone.size());
  };
  ASSERT_NE(first.output.find(undone), std::string::npos);
  EXPECT_EQ(up_to_the_prompt(first.output), up_to_the_prompt(straight.output));
  EXPECT_EQ(straight.output, up_to_the_prompt(straight.output) + resumed.output);
  const std::string header = resumed.output.substr(0, resumed.output.find('>') + 1);
  EXPECT_TRUE(first.output.substr(up_to_the_prompt(first.output).size()).starts_with(header))
      << header;
  EXPECT_FALSE(straight.saved.empty());
  EXPECT_EQ(resumed.saved, straight.saved);
}

// One that is not whole, or that the world's tables cannot hold, changes
// nothing: a new game can still start in the engine.
TEST(Resume, AnImageThatIsNotWholeChangesNothing) {
  Played fresh = play_game("look\n");
  Played first = play_game("get lantern\ns\n");
  std::string too_many = first.image;
  too_many[PlayImageLayout::COUNTS_AT + 2] = '\x7f';
  for (const std::string& image :
       {std::string("not an image"), first.image.substr(0, first.image.size() - 1), too_many}) {
    FixtureWorld world(PlainFiles{});
    copy_school_world(world);
    EngineInWorld game(world, "look\n");
    EXPECT_FALSE(resume_game(game.engine, image));
    EXPECT_EQ(game.console.output(), "");
    EXPECT_EQ(run_game(game.engine), 0);
    EXPECT_EQ(game.console.output(), fresh.output);
  }
}

}  // namespace
}  // namespace kadrune::testing
