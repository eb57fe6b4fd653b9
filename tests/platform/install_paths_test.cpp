// What kadrune offers when it is started with no game in its folder: the
// worlds' titles and the commands that play them, as a shell takes them.
#include "platform/install_paths.h"

#include <gtest/gtest.h>

namespace kadrune {
namespace {

TEST(OfferedWorlds, TheBuildsWorldsAreOfferedRelativeToTheCurrentFolder) {
  OfferedWorlds offered{true, "/src/kadrune/build/kadrune",
                        {{"/src/kadrune/build/worlds/sample", ""},
                         {"/src/kadrune/build/worlds/school", "The Last Bell"}}};
  EXPECT_EQ(no_game_text(offered, "/src/kadrune"),
            "kadrune: there is no game in the current folder. The games of this build:\n"
            "  sample: ./build/kadrune --data build/worlds/sample\n"
            "  The Last Bell (school): ./build/kadrune --data build/worlds/school\n"
            "kadrune --help tells of the options, --data among them.\n");
  EXPECT_EQ(no_game_text(offered, "/home/pat"),
            "kadrune: there is no game in the current folder. The games of this build:\n"
            "  sample: /src/kadrune/build/kadrune --data /src/kadrune/build/worlds/sample\n"
            "  The Last Bell (school): /src/kadrune/build/kadrune --data "
            "/src/kadrune/build/worlds/school\n"
            "kadrune --help tells of the options, --data among them.\n");
}

// Installed games are played by the kadrune on the PATH; a folder the shell
// would split or expand is quoted, a quote in it written as '\''.
TEST(OfferedWorlds, InstalledWorldsAreQuotedWhereAShellNeedsIt) {
  OfferedWorlds offered{false, "/opt/my games/bin/kadrune",
                        {{"/opt/my games/share/kadrune/worlds/pat's", "Pat's \"World\""}}};
  EXPECT_EQ(no_game_text(offered, "/"),
            "kadrune: there is no game in the current folder. Installed games:\n"
            "  Pat's \"World\" (pat's): kadrune --data "
            "'opt/my games/share/kadrune/worlds/pat'\\''s'\n"
            "kadrune --help tells of the options, --data among them.\n");
}

TEST(OfferedWorlds, TheTitleIsTheFirstLineMadeSafeForATerminal) {
  struct Case {
    std::string_view world_txt, title;
  } cases[] = {
      {"The Last Bell\nThe Kadrune authors\nA night.\n", "The Last Bell"},
      {"Windows line ends\r\nan author\r\n", "Windows line ends"},
      {"No line end", "No line end"},
      {"", ""},
      {"\x1b[2JCleared\tscreen\n", "?[2JCleared?screen"},
      {"Die M\xC3\xBChle\n", "Die M\xC3\xBChle"},
      {std::string_view("A\0B\n", 4), "A?B"},
  };
  for (const Case& c : cases) EXPECT_EQ(world_title(c.world_txt), c.title) << c.world_txt;
  EXPECT_EQ(world_title(std::string(300, 'x')), std::string(100, 'x'));
}

}  // namespace
}  // namespace kadrune
