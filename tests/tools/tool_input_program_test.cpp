// The author's tools on input they cannot use: a folder where a file is
// wanted, an endless source, a world's file larger than the engine reads.
// Each is refused in one line with a non-zero exit, soon, and in little
// memory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

struct Case {
  const char* program;
  std::vector<std::string> arguments;  // "{world}" and "{folder}" are put in
  std::string input_file;
  int exit_code;
  std::string err;  // the same words put in
};

std::string put_in(std::string text, const std::string& world, const std::string& folder) {
  for (const auto& [mark, value] : {std::pair{"{world}", world}, std::pair{"{folder}", folder}}) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, std::string_view(mark).size(), value);
    }
  }
  return text;
}

const std::string ENDLESS = " is larger than 16 MiB, more than a tool reads of it\n";

TEST(ToolInput, AFolderOrAnEndlessSourceIsRefusedInOneLine) {
  FixtureWorld world("solve");
  TempFolder here;
  const Case cases[] = {
      {KADRUNE_TEST_BINARY, {"{world}", "{folder}"}, "", 2,
       "kadrune-test: the script: cannot read {folder}: Is a directory\n"},
      {KADRUNE_TEST_BINARY, {"{world}", "/dev/zero"}, "", 2,
       "kadrune-test: the script: /dev/zero" + ENDLESS},
      {KADRUNE_SOLVE_BINARY, {"--moves", "{folder}", "{world}"}, "", 2,
       "kadrune-solve: the moves file: cannot read {folder}: Is a directory\n"},
      {KADRUNE_SOLVE_BINARY, {"--from", "{folder}", "{world}"}, "", 2,
       "kadrune-solve: the file of commands: cannot read {folder}: Is a directory\n"},
      {KADRUNE_SOLVE_BINARY, {"--from", "/dev/zero", "{world}"}, "", 2,
       "kadrune-solve: the file of commands: /dev/zero" + ENDLESS},
      {KADRUNE_PACK_BINARY, {"/dev/zero", "{folder}/out"}, "", 1,
       "kadrune-pack: /dev/zero" + ENDLESS},
      {KADRUNE_PACK_BINARY, {"-", "{folder}/out"}, "/dev/zero", 1,
       "kadrune-pack: standard input" + ENDLESS},
  };
  const std::string w = world.folder().string();
  const std::string f = here.path().string();
  for (const Case& c : cases) {
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) arguments.push_back(put_in(a, w, f));
    SCOPED_TRACE(std::string(c.program) + " " + arguments[0] + " " + arguments[1]);
    ProgramRun run =
        run_program(c.program, {.arguments = arguments, .input_file = c.input_file});
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, put_in(c.err, w, f));
    EXPECT_LT(run.peak_memory_kib, 256 * 1024);
  }
  EXPECT_FALSE(std::filesystem::exists(here.path() / "out"));
}

// Init.DAT is read whole: one of 2 GB is refused by every tool before it is
// read, and a large file that is no part of the world is not read at all.
TEST(ToolInput, AWorldsFileLargerThanTheEngineReadsIsRefusedUnread) {
  FixtureWorld world("solve");
  write_file(world.folder() / "walk.txt", "> n\n");
  write_file(world.folder() / "film.mkv", "");
  ASSERT_EQ(::truncate((world.folder() / "film.mkv").c_str(), off_t{1} << 30), 0);
  const std::string w = world.folder().string();
  ProgramRun clean = run_program(KADRUNE_CHECK_BINARY, {.arguments = {w}});
  EXPECT_EQ(clean.exit_code, 0) << clean.out;
  EXPECT_LT(clean.peak_memory_kib, 256 * 1024);

  write_file(world.folder() / "Init.DAT", "");
  ASSERT_EQ(::truncate((world.folder() / "Init.DAT").c_str(), off_t{2} << 30), 0);
  const std::string refused =
      "Init.DAT in " + w + " is larger than 16 MiB, the most the engine reads of such a file\n";
  const std::pair<const char*, std::vector<std::string>> runs[] = {
      {KADRUNE_CHECK_BINARY, {w}},
      {KADRUNE_TEST_BINARY, {w, w + "/walk.txt"}},
      {KADRUNE_SOLVE_BINARY, {w}},
  };
  for (const auto& [program, arguments] : runs) {
    SCOPED_TRACE(program);
    ProgramRun run = run_program(program, {.arguments = arguments});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    const std::string name = std::filesystem::path(program).filename().string();
    EXPECT_EQ(run.err, name + ": " + refused);
    EXPECT_LT(run.peak_memory_kib, 256 * 1024);
  }
  ProgramRun game = run_program(KADRUNE_BINARY, {.arguments = {"--data", w}});
  EXPECT_EQ(game.exit_code, 1);
  EXPECT_EQ(game.err, "kadrune: " + refused);
  EXPECT_LT(game.peak_memory_kib, 256 * 1024);
}

}  // namespace
}  // namespace kadrune::testing
