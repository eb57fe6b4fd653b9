// The image of a game in progress: taken and put back whole, checked
// before anything changes, and its save set part.
#include "shell/play_image.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine.h"
#include "shell/save_game.h"
#include "shell/turn_loop.h"
#include "world/text_field.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

struct Started {
  explicit Started(const FixtureWorld& world, const std::string& input) : game(world, input) {
    start_up(game.engine);
  }
  void turns(int n) {
    for (int i = 0; i < n; ++i) play_turn(game.engine);
  }
  EngineInWorld game;
};

TEST(PlayImage, PutsBackTheWholeGameAndItsRoomsRules) {
  FixtureWorld world("solve");
  Started game(world, "n\njive on\nbreak key\ns\nn\n");
  game.turns(3);
  const std::string image = capture_play_image(game.game.engine);
  const std::string rules_file = game.game.engine.room_file_name;
  game.turns(2);
  ASSERT_NE(capture_play_image(game.game.engine), image);
  std::size_t shown = game.game.console.output().size();
  ASSERT_TRUE(restore_play_image(game.game.engine, image).ok());
  EXPECT_EQ(game.game.console.output().size(), shown) << "a restore shows nothing";
  EXPECT_EQ(capture_play_image(game.game.engine), image);
  EXPECT_EQ(game.game.engine.room_file_name, rules_file);
  EXPECT_TRUE(game.game.engine.jive_mode);
}

TEST(PlayImage, ADamagedImageChangesNothing) {
  FixtureWorld world("solve");
  Started game(world, "n\n");
  game.turns(1);
  const std::string image = capture_play_image(game.game.engine);
  using L = PlayImageLayout;
  auto with = [&](std::size_t at, char byte) {
    std::string damaged = image;
    damaged[at] = byte;
    return damaged;
  };
  const std::string damaged[] = {
      image.substr(0, image.size() - 1), image + "x", with(L::SIGNATURE_AT, 'k'),
      with(L::KEPT_AT, 0),                               // fewer items kept than in use
      with(L::COUNTS_AT + 2, 71),                        // more items than the table holds
      with(L::JIVE_AT, 2),
      std::string(image).replace(L::SAVE_NAME_AT, L::NAME_SIZE, std::string(L::NAME_SIZE, 'A')),
      std::string(),
  };
  Started other(world, "");
  const std::string before = capture_play_image(other.game.engine);
  for (const std::string& bad : damaged) {
    EXPECT_FALSE(restore_play_image(other.game.engine, bad).ok());
    EXPECT_EQ(capture_play_image(other.game.engine), before);
  }
}

TEST(PlayImage, TheSaveSetPartLeavesTheRestAlone) {
  FixtureWorld world("solve");
  Started game(world, "n\njive on\n");
  game.turns(2);
  const Engine& e = game.game.engine;
  std::string image = capture_play_image(e);
  Started other(world, "");
  ASSERT_TRUE(restore_save_set_part(other.game.engine, image).ok());
  const Engine& o = other.game.engine;
  EXPECT_EQ(o.state.encode(), e.state.encode());
  EXPECT_FALSE(o.jive_mode);
  EXPECT_FALSE(o.visited(28));
  EXPECT_EQ(o.room_file_name, "27.DAT");
}

// A restored saved game may leave records past a table's count, and a
// room outside 0..255 may be seen: the image holds both, and a SAVE after
// its restore writes what a SAVE before it wrote.
TEST(PlayImage, RecordsPastTheCountsAndFarRoomsArePutBack) {
  FixtureWorld world("solve");
  Started game(world, "n\n");
  game.turns(1);
  Engine& e = game.game.engine;
  e.mark_visited(300);
  e.mark_visited(-2);
  std::string items(MAX_ITEMS * ITEM_RECORD_SIZE, '\0');
  items.replace(5 * ITEM_RECORD_SIZE, 4, "LAMP");
  const std::string state(GAME_STATE_SIZE, '\x01');
  ASSERT_TRUE(restore_save_set_part(
                  e, play_image_of_save_set(state, items, std::string(MAX_PERSONS * PERSON_RECORD_SIZE, '\0'),
                                            std::string(MAX_PUZZLE_FLAGS * PUZZLE_FLAG_SIZE, '\0'),
                                            0, 1, 0, 30))
                  .ok());
  EXPECT_EQ(field_text(e.items.records[5].name), "LAMP");
  const std::string image = capture_play_image(e);
  EXPECT_EQ(PlayImageLayout::of(image)->items, 6u);
  EXPECT_EQ(PlayImageLayout::of(image)->far_rooms, 2u);

  Started other(world, "");
  ASSERT_TRUE(restore_play_image(other.game.engine, image).ok());
  EXPECT_EQ(capture_play_image(other.game.engine), image);
  EXPECT_TRUE(other.game.engine.visited(300) && other.game.engine.visited(-2));
  EXPECT_EQ(save_set_files(other.game.engine, "X"), save_set_files(e, "X"));
  // Put back to a game without them, the records past the count are blank.
  ASSERT_TRUE(restore_play_image(other.game.engine, blank_play_image()).ok());
  EXPECT_EQ(field_text(other.game.engine.items.records[5].name), "");
  EXPECT_FALSE(other.game.engine.visited(300));
}

}  // namespace
}  // namespace kadrune::testing
