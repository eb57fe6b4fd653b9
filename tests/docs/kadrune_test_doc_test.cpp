// The examples of docs/kadrune-test.md run as written: each indented line
// that begins with "$ " is given to the shell, in the order of the text, in
// a folder that has the source's worlds/ and tests/ and the built tools in
// build/, as the root of the source has after the README's build; what it
// prints (standard output and error together) must be the indented lines
// under it.
#include <gtest/gtest.h>

#include <sstream>

#include "support/fixture_world.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

namespace fs = std::filesystem;

struct ShellExample {
  int line = 0;  // of the command in the text
  std::string command;
  std::string output;
};

std::vector<ShellExample> shell_examples(const std::string& text) {
  constexpr std::string_view INDENT = "    ";
  std::vector<ShellExample> examples;
  bool in_example = false;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    if (line.starts_with("    $ ")) {
      examples.push_back({number, line.substr(6), ""});
      in_example = true;
    } else if (in_example && line.starts_with(INDENT)) {
      examples.back().output += line.substr(INDENT.size()) + "\n";
    } else {
      in_example = false;
    }
  }
  return examples;
}

TEST(Docs, EveryKadruneTestExampleRunsAsWritten) {
  std::vector<ShellExample> examples = shell_examples(read_file(KADRUNE_TESTING_DOC));
  EXPECT_GE(examples.size(), 9u) << "the examples are not found";
  TempFolder here;
  const fs::path source = KADRUNE_SOURCE_DIR;
  fs::create_directory_symlink(source / "worlds", here.path() / "worlds");
  fs::create_directory_symlink(source / "tests", here.path() / "tests");
  fs::create_directory_symlink(KADRUNE_TOOLS_DIR, here.path() / "build");
  for (const ShellExample& example : examples) {
    ProgramRun run = run_program("/bin/sh", {.arguments = {"-c", example.command + " 2>&1"},
                                             .folder = here.path(),
                                             .settings = {{"KADRUNE_SCRAMBLE_KEY", {}}}});
    EXPECT_EQ(run.out, example.output)
        << "docs/kadrune-test.md:" << example.line << ": " << example.command;
  }
}

}  // namespace
}  // namespace kadrune::testing
