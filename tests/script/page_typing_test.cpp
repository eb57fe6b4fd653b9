// Text pages: lines typed as they are, a pause before every 23rd read.
#include "script/page_typing.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"
#include "support/screen_text.h"

namespace kadrune::testing {
namespace {

// Both ends are included, and a range that ends before it starts gives an empty text, so lines(1,
// 0) makes the empty page. The same helper builds the file and the expected output.
std::string lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "Line " + std::to_string(i) + "\n";
  return text;
}

// Reads are counted, not lines, and the read that finds the end counts too. A page of 45 lines
// takes 46 reads, so it pauses before the 23rd and the 46th; a page of 46 lines takes 47 and still
// pauses twice.
TEST(TextPages, PausesComeBeforeEvery23rdRead) {
  struct Case {
    int lines;
    std::string typed;
  };
  const Case cases[] = {
      {0, ""},
      {1, lines(1, 1)},
      {22, lines(1, 22) + MORE_MARK},  // the pause is shown even when the read finds the end
      {23, lines(1, 22) + MORE_MARK + lines(23, 23)},
      {45, lines(1, 22) + MORE_MARK + lines(23, 45) + MORE_MARK},
      {46, lines(1, 22) + MORE_MARK + lines(23, 45) + MORE_MARK + lines(46, 46)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    FixtureWorld world(PlainFiles{{"story.txt", lines(1, c.lines)}});
    // Two keys, one for each pause of the longest pages; a pause that finds no key ends the game.
    EngineInWorld w(world, "ab");
    type_text_file(w.engine, "story.txt");
    EXPECT_EQ(w.console.output(), c.typed);
  }
}

// Percent signs and backslashes come out unformatted, and the carriage return before the line end
// is dropped.
TEST(TextPages, BytesAsTheyAreAndTheLastLineNeedsItsLineEnd) {
  FixtureWorld world(PlainFiles{{"Notice.TXT", "100% \\ %s %d\r\nno line end"}});
  EngineInWorld w(world);
  type_text_file(w.engine, "notice.txt");  // any case
  EXPECT_EQ(w.console.output(), "100% \\ %s %d\n");
}

TEST(TextPages, ALongLineIsTypedInPiecesEachDescrambledFromTheStartOfTheKey) {
  // 88 bytes a read: the last twelve 'x' were stored under key positions 16
  // to 23 and 0 to 3, and are undone with 0 to 11.
  FixtureWorld world(PlainFiles{{"story.txt", std::string(100, 'x') + "\nEnd.\n"}});
  EngineInWorld w(world);
  type_text_file(w.engine, "story.txt");
  // No line end is typed between the two pieces. The key starts afresh with the next line as well,
  // so "End." is readable again.
  EXPECT_EQ(w.console.output(), std::string(88, 'x') + "vte~ea|qfppf\nEnd.\n");
  EXPECT_EQ(w.console.warnings(), "");
}

// Visible tags show the order: highlight, the marker, normal, and only then the erasing.
TEST(TextPages, ColoursAroundTheMarker) {
  FixtureWorld world(PlainFiles{{"story.txt", lines(1, 23)}});
  EngineInWorld w(world, "k");
  w.engine.colors.highlight = "<hi>";
  w.engine.colors.normal = "<no>";
  type_text_file(w.engine, "story.txt");
  EXPECT_EQ(w.console.output(), lines(1, 22) + "<hi>[More]<no>" + ERASE_MORE + lines(23, 23));
}

TEST(TextPages, EndOfInputAtThePauseEndsTheGame) {
  FixtureWorld world(PlainFiles{{"story.txt", lines(1, 30)}});
  EngineInWorld w(world, "");
  EXPECT_THROW(type_text_file(w.engine, "story.txt"), GameOver);
  EXPECT_EQ(w.console.output(), lines(1, 22) + "[More]\n");
}

// The tail meant is an addition such as the "  Sheeiit." that the knock text gets in
// every_code_test.cpp.
TEST(TextPages, JiveRewritesEachLineWithoutTails) {
  FixtureWorld world(PlainFiles{{"story.txt", "A thing.\nGoing home\n"}});
  EngineInWorld w(world);
  w.engine.jive_mode = true;
  type_text_file(w.engine, "story.txt");
  EXPECT_EQ(w.console.output(), "Some dodad.\ngoin' crib\n");
}

TEST(TextPages, AFileThatCannotBeOpenedTypesNothing) {
  FixtureWorld world(PlainFiles{{"locked.txt", "Never shown.\n"}});
  // locked.txt exists but opening it fails with EACCES, so a page that is present and one that is
  // absent must end alike: a warning, no text and no exception.
  EngineInWorld w(world, "", {.failing_open = "locked.txt", .error = EACCES});
  type_text_file(w.engine, "missing.txt");
  type_text_file(w.engine, "../outside.txt");
  type_text_file(w.engine, "locked.txt");
  // The author is told once a game, however often the page is asked for.
  type_text_file(w.engine, "missing.txt");
  type_text_file(w.engine, "locked.txt");
  EXPECT_EQ(w.console.output(), "");
  EXPECT_EQ(w.console.warnings(),
            "missing.txt: the text file named by DIS cannot be opened\n"
            "../outside.txt: the text file named by DIS cannot be opened\n"
            "locked.txt: the text file named by DIS cannot be opened\n");
}

}  // namespace
}  // namespace kadrune::testing
