// kadrune-index, the real binary: the page of a small fixture world and its
// map's graph compared whole (the drawing dot makes of the graph left out,
// for it belongs to Graphviz), the page without Graphviz, the sample game's
// page in under a second, and the command lines it refuses.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

// Runs the kadrune-index binary as a child process, each test with an output folder of its own,
// and checks its exit code, its messages and the files it leaves. A successful run is compared
// with the expected page and graph, once the parts that vary from one machine to another are
// replaced. Tests that need the real Graphviz skip when the program reports it missing; two others
// name a dot that does not exist, so they run the same way with or without it.
const std::filesystem::path EXPECTED = KADRUNE_INDEX_EXPECTED_DIR;
const std::string WORLD = KADRUNE_FIXTURES_DIR "/index";

ProgramRun kadrune_index(const ProgramSetup& setup) {
  return run_program(KADRUNE_INDEX_BINARY, setup);
}

// Every occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a to that contains from is not replaced again:
  // "a" by "aa" turns "a" into "aa" and stops. An empty from would be found at every position and
  // the loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The page with dot's drawing, from <svg to </svg>, as "[map.svg]".
std::string without_drawing(const std::string& page) {
  std::size_t start = page.find("<svg");
  std::size_t end = page.find("</svg>");
  // A page without a drawing comes back unchanged, so a comparison with a page that has the mark
  // fails. The 6 below is the length of "</svg>".
  if (start == std::string::npos || end == std::string::npos) return page;
  return page.substr(0, start) + "[map.svg]" + page.substr(end + 6);
}

// Goes by the program's own message, the one WithoutGraphvizThePageIsWrittenWithTheGraphOnly
// compares in full; if its wording changes, this must change too, or the tests fail where they
// should skip.
bool graphviz_is_missing(const ProgramRun& run) {
  return run.err.find("is not installed") != std::string::npos;
}

TEST(IndexProgram, TheFixtureWorldsPageAndGraphAreWhatTheyShouldBe) {
  TempFolder out;
  ProgramRun run = kadrune_index(
      {.arguments = {"--coverage", (EXPECTED / "lighthouse.walk").string(), WORLD,
                     out.path().string()}});
  if (graphviz_is_missing(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
  const std::string page = read_file(out.path() / "index.html");
  const std::string svg = read_file(out.path() / "map.svg");
  // Only the part from <svg on is looked for, since the page takes in the element without what
  // map.svg holds before it. Were there no <svg, substr would throw and the test would fail.
  EXPECT_NE(page.find(svg.substr(svg.find("<svg"))), std::string::npos)
      << "the page draws the map dot wrote";
  // The page names the world folder and the walkthrough by their full paths, which differ between
  // machines, so the expected page holds WORLD and WALK in their place.
  EXPECT_EQ(replaced(replaced(without_drawing(page), WORLD, "WORLD"),
                     (EXPECTED / "lighthouse.walk").string(), "WALK"),
            read_file(EXPECTED / "lighthouse.html"));
  EXPECT_EQ(read_file(out.path() / "map.dot"), read_file(EXPECTED / "lighthouse.dot"));
}

TEST(IndexProgram, WithoutGraphvizThePageIsWrittenWithTheGraphOnly) {
  TempFolder out;
  ProgramRun run = kadrune_index({.arguments = {WORLD, out.path().string()},
                                  .settings = {{"KADRUNE_DOT", "kadrune-no-such-dot"}}});
  EXPECT_EQ(run.err,
            "kadrune-index: Graphviz's kadrune-no-such-dot is not installed (Debian: apt-get "
            "install graphviz); the page is written without the map's picture, and map.dot "
            "holds the graph\n");
  EXPECT_EQ(run.exit_code, 0);
  // The same expected graph as in the run with --coverage: the walkthrough changes nothing in
  // map.dot.
  EXPECT_EQ(read_file(out.path() / "map.dot"), read_file(EXPECTED / "lighthouse.dot"));
  EXPECT_FALSE(std::filesystem::exists(out.path() / "map.svg"));
  const std::string page = read_file(out.path() / "index.html");
  EXPECT_NE(page.find("<div class=\"map\">\n<p>No picture of the map: Graphviz's "
                      "kadrune-no-such-dot is not installed. The graph is in <code>map.dot</code> "
                      "beside this page.</p>\n</div>\n"),
            std::string::npos);
  EXPECT_EQ(page.find("<svg"), std::string::npos);
}

TEST(IndexProgram, TheSampleGamesPageTakesUnderASecond) {
  TempFolder out;
  const auto start = std::chrono::steady_clock::now();
  ProgramRun run = kadrune_index({.arguments = {KADRUNE_SCHOOL_SOURCES, out.path().string()}});
  const auto took = std::chrono::steady_clock::now() - start;
  if (graphviz_is_missing(run)) GTEST_SKIP() << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_code, 0);
#ifndef KADRUNE_SANITIZED
  // The time includes starting the process and, where it is installed, Graphviz's work; sanitizers
  // slow the program down, so their builds have no limit.
  EXPECT_LT(took, std::chrono::seconds(1));
#endif
  const std::string page = read_file(out.path() / "index.html");
  EXPECT_NE(page.find(": 17 rooms, 38 exits, 11 items, 4 persons, 35 flags.</p>"),
            std::string::npos);
}

TEST(IndexProgram, RefusesWhatItCannotUse) {
  TempFolder out;
  const std::string usage = "; usage: kadrune-index [--coverage WALK] [--] WORLD OUTDIR\n";
  // Mistakes in the command line itself end with the usage; a walkthrough or world that cannot be
  // opened is told without it. Both kinds exit with 2.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "kadrune-index: a world folder and an output folder are needed" + usage},
      {{WORLD}, "kadrune-index: a world folder and an output folder are needed" + usage},
      {{"--coverage"}, "kadrune-index: --coverage needs a value" + usage},
      {{"--map", WORLD, out.path().string()}, "kadrune-index: unknown option '--map'" + usage},
      {{"--coverage", "no-such.walk", WORLD, out.path().string()},
       "kadrune-index: the script: cannot open no-such.walk: No such file or directory\n"},
      {{WORLD + "/none", out.path().string()},
       "kadrune-index: the world folder " + WORLD + "/none cannot be found\n"},
  };
  for (const auto& [arguments, error] : cases) {
    SCOPED_TRACE(arguments.empty() ? "" : arguments[0]);
    ProgramRun run = kadrune_index({.arguments = arguments});
    EXPECT_EQ(run.err, error);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_FALSE(std::filesystem::exists(out.path() / "index.html"));
  }
}

// A walkthrough that fails is told, and the page marks the rules it fired
// as far as it went.
TEST(IndexProgram, AFailingWalkthroughIsToldAndThePageIsStillWritten) {
  TempFolder out;
  write_file(out.path() / "wrong.walk", "> open door\nroom 29\n");
  // The missing dot adds its own message to standard error, so the two about the walkthrough are
  // looked for one by one, not compared whole. The second line of wrong.walk is the one that
  // fails, hence the ":2:", and the page goes to a subfolder that does not exist yet.
  ProgramRun run = kadrune_index({.arguments = {"--coverage", (out.path() / "wrong.walk").string(),
                                                WORLD, (out.path() / "page").string()},
                                  .settings = {{"KADRUNE_DOT", "kadrune-no-such-dot"}}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.starts_with((out.path() / "wrong.walk").string() + ":2: failure: "))
      << run.err;
  EXPECT_NE(run.err.find("kadrune-index: the walkthrough failed; rules are marked as far as it "
                         "went\n"),
            std::string::npos);
  const std::string page = read_file(out.path() / "page" / "index.html");
  EXPECT_NE(page.find("fired 7 of 30 rule lines"), std::string::npos);
}

}  // namespace
}  // namespace kadrune::testing
