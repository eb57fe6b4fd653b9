#include "datafiles/color_file.h"

#include <gtest/gtest.h>

#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

ScreenColors colors_from(const FixtureWorld& world) {
  EngineInWorld w(world);
  return load_screen_colors(w.engine);
}

TEST(ScreenColors, LinesOfColorDat) {
  struct Case {
    const char* name;
    std::string plain;
    std::array<std::string, 4> strings;
  };
  const Case cases[] = {
      {"four lines",
       "\x1b[1;33m\n\x1b[7m\n\x1b[0m\nn\n",
       {"\x1b[1;33m", "\x1b[7m", "\x1b[0m", "n"}},
      {"carriage returns", "a\r\nb\r\nc\r\nd\r\n", {"a", "b", "c", "d"}},
      {"last line without line end counts", "a\nb\nc\nd", {"a", "b", "c", "d"}},
      // Nine characters fill a read: the line end comes as the next string.
      {"nine characters", "123456789\nb\nc\n", {"123456789", "", "b", "c"}},
      // The rest of a line too long for one read is a read of its own,
      // descrambled from key position 0 again: "AB" was stored under key
      // positions 9 and 10 ('I', 'L') and comes out as 'A' ^ 'I' ^ 'K' and
      // 'B' ^ 'L' ^ 'A'.
      {"longer line", "123456789AB\nc\nd\n", {"123456789", "CO", "c", "d"}},
      {"fewer lines", "a\n", {"a", "", "", ""}},
      {"empty file", "", {"", "", "", ""}},
      {"byte 26 ends the data",
       "a\n\x1a"
       "b\nc\n",
       {"a", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FixtureWorld world(PlainFiles{{"Color.DAT", c.plain}});
    ScreenColors colors = colors_from(world);
    EXPECT_EQ(
        (std::array<std::string, 4>{colors.status, colors.highlight, colors.input, colors.normal}),
        c.strings);
  }
}

TEST(ScreenColors, WithoutColorDatAllAreEmpty) {
  FixtureWorld world(PlainFiles{});
  ScreenColors colors = colors_from(world);
  EXPECT_EQ(colors.status + colors.highlight + colors.input + colors.normal, "");
}

TEST(ScreenColors, AColorDatThatCannotBeOpenedLeavesThemEmptyAndIsReported) {
  FixtureWorld world(PlainFiles{{"Color.DAT", "<st>\n<hi>\n<in>\n<no>\n"}});
  EngineInWorld w(world, "", {.failing_open = "Color.DAT", .error = EACCES});
  const ScreenColors colors = load_screen_colors(w.engine);
  EXPECT_EQ(colors.status + colors.highlight + colors.input + colors.normal, "");
  EXPECT_EQ(w.console.warnings(), "Color.DAT: the file cannot be opened; the screen stays plain\n");
}

}  // namespace
}  // namespace kadrune::testing
