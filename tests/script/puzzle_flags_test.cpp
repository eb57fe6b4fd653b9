/*
 * Checks how puzzle flags are loaded from Puzzle.DAT, changed and compared by name, and laid out
 * in bytes. Each test builds a FlagWorld from the lines of the file and then works on the engine's
 * own table. Setting and adding accept a name in any case, while puzzle_flag_equals needs it in
 * upper case, as the loader stores it. Some tests read or write records directly to see the stored
 * byte or to tell two records apart.
 */
#include "script/puzzle_flags.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "world/text_field.h"

namespace kadrune::testing {
namespace {

struct FlagWorld {
  explicit FlagWorld(const std::string& lines)
      : world(PlainFiles{{"Puzzle.DAT", lines}}), w(world) {
    // Runs in the body because the engine inside w must exist first; w in turn needs world, which
    // is declared before it.
    load_puzzle_flags(w.engine);
  }
  PuzzleTable& flags() { return w.engine.puzzles; }
  FixtureWorld world;
  EngineInWorld w;
};

TEST(PuzzleFlags, LoaderUpperCasesWholeLines) {
  FlagWorld f("open_gate\r\nGATE OPEN\nTRAILING \nA\n");
  ASSERT_EQ(f.flags().puzzle_flag_count, 4);
  EXPECT_EQ(field_text(f.flags().records[0].name), "OPEN_GATE");
  EXPECT_EQ(field_text(f.flags().records[1].name), "GATE OPEN");
  EXPECT_EQ(field_text(f.flags().records[2].name), "TRAILING ");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.flags().records[i].value, 0);
  EXPECT_EQ(f.w.console.warnings(), "");
}

TEST(PuzzleFlags, LimitsAreReported) {
  std::string lines = "ABCDEFGHIJKLMNOPQRS\n";
  for (int i = 0; i < 100; ++i) lines += "F" + std::to_string(i) + "\n";
  FlagWorld f(lines);
  EXPECT_EQ(f.flags().puzzle_flag_count, 100);
  EXPECT_EQ(field_text(f.flags().records[0].name), "ABCDEFGHIJKLMN");
  EXPECT_EQ(f.w.console.warnings(),
            "Puzzle.DAT:1: flag name longer than 14 characters; it is cut\n"
            "Puzzle.DAT:101: more than 100 flags; the rest are ignored\n");
}

TEST(PuzzleFlags, EightBitValues) {
  struct Step {
    const char* what;
    int number;
    int stored;  // the byte
  };
  // The steps build on each other, as add starts from the byte the step before left. Values wrap
  // at 256: 300 is stored as 44, 0 - 1 as 255, and 128 - 1 gives 127.
  const Step steps[] = {
      {"set", 7, 7}, {"set", 300, 44}, {"set", -1, 255},   {"set", 127, 127}, {"add", 1, 128},
      {"set", 0, 0}, {"add", -1, 255}, {"set", -128, 128}, {"add", -1, 127},
  };
  FlagWorld f("LUCK\n");
  for (const Step& s : steps) {
    if (std::string(s.what) == "set") {
      set_puzzle_flag(f.flags(), "luck", static_cast<std::int16_t>(s.number));
    } else {
      add_to_puzzle_flag(f.flags(), "Luck", static_cast<std::int16_t>(s.number));
    }
    EXPECT_EQ(f.flags().records[0].value, s.stored) << s.what << " " << s.number;
  }
  set_puzzle_flag(f.flags(), "LUCK", -1);
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "LUCK", -1), 1);
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "LUCK", 255), 0);  // read as signed
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "luck", -1), 0);   // not converted
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "NONE", 0), 0);
}

TEST(PuzzleFlags, DuplicateNames) {
  FlagWorld f("DOOR\nDOOR\n");
  set_puzzle_flag(f.flags(), "DOOR", 2);
  add_to_puzzle_flag(f.flags(), "DOOR", 1);
  EXPECT_EQ(f.flags().records[0].value, 3);
  EXPECT_EQ(f.flags().records[1].value, 3);
  // Written directly, since setting by name would change both records.
  f.flags().records[0].value = 9;
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "DOOR", 3), 1);  // either may hold it
  EXPECT_EQ(puzzle_flag_equals(f.flags(), "DOOR", 9), 1);
}

// A record takes 16 bytes: the name from byte 0, filled up with zeros, and the value in byte 15.
// Unused records encode as all zeros.
TEST(PuzzleFlags, TableImage) {
  FlagWorld f("A\nB\n");
  set_puzzle_flag(f.flags(), "A", 1);
  std::array<unsigned char, 32> expected{};
  expected[0] = 'A';
  expected[15] = 1;
  expected[16] = 'B';
  for (int i = 0; i < 2; ++i) {
    auto image = f.flags().records[i].encode();
    EXPECT_TRUE(std::equal(image.begin(), image.end(), expected.begin() + std::ptrdiff_t{16} * i));
  }
  for (std::size_t i = 2; i < MAX_PUZZLE_FLAGS; ++i) {
    EXPECT_EQ(f.flags().records[i].encode(), (std::array<unsigned char, PUZZLE_FLAG_SIZE>{}));
  }
  EXPECT_EQ(PuzzleFlag::decode(expected.data()).encode()[15], 1);
}

}  // namespace
}  // namespace kadrune::testing
