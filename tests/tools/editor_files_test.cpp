// The editor files the build writes from the code catalogues: each holds
// every condition and every action code, in its own group, and nothing
// else; and Vim, where it is installed, shows a small table's lines as the
// engine reads them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

#include "script/actions.h"
#include "script/conditions.h"
#include "support/files.h"
#include "support/run_program.h"

namespace kadrune::testing {
namespace {

// Compares the two editors' syntax files with the engine's catalogues. The first test reads the
// Vim file and the VS Code grammar as text, cuts the list of codes out of each with a regular
// expression and compares it, as a set, with the catalogue's codes. The second runs Vim on a small
// table with a script that writes each line's highlight groups to a file, and compares that file
// whole.
const std::filesystem::path EDITORS = KADRUNE_EDITORS_DIR;

template <typename Catalogue>
std::set<std::string> catalogue_codes(Catalogue catalogue) {
  std::set<std::string> codes;
  for (const auto& info : catalogue) codes.emplace(info.code);
  return codes;
}

// The codes of the alternation that pattern's first group captures.
std::set<std::string> codes_in(const std::string& text, const std::string& pattern,
                               const std::string& between) {
  std::smatch match;
  EXPECT_TRUE(std::regex_search(text, match, std::regex(pattern))) << pattern;
  std::set<std::string> codes;
  // Without a match the list is empty and the loop still runs once, so the result is one empty
  // string, which equals neither catalogue.
  std::string list = match.size() > 1 ? match[1].str() : "";
  // With "|" between, "A|B" gives A at 0 and B at 2, and at = 4 ends the loop. The <= lets a
  // separator at the very end add an empty code, so the comparison fails.
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t end = list.find(between, at);
    if (end == std::string::npos) end = list.size();
    codes.insert(list.substr(at, end - at));
    at = end + between.size();
  }
  return codes;
}

TEST(EditorFiles, EachHoldsEveryCodeInItsGroup) {
  const std::set<std::string> conditions = catalogue_codes(condition_catalogue());
  const std::set<std::string> actions = catalogue_codes(action_catalogue());
  // The sets drop duplicates, so these numbers count distinct codes; a new code in a catalogue
  // needs its number raised here.
  ASSERT_EQ(conditions.size(), 31u);
  ASSERT_EQ(actions.size(), 24u);
  const std::string vim = read_file(EDITORS / "vim/syntax/kadrune.vim");
  // The group also takes backslashes, for Vim writes alternatives with \|, but it must give back
  // the last one to the closing \). In Vim \c ignores case, and the \C of the actions respects it.
  EXPECT_EQ(codes_in(vim, R"(syn match kadruneConditionCode /\\c\\%\(([A-Z\\|]+)\\\)/)", "\\|"),
            conditions);
  EXPECT_EQ(codes_in(vim, R"(syn match kadruneActionCode /\\C\\%\(([A-Z\\|]+)\\\)/)", "\\|"),
            actions);
  const std::string grammar = read_file(EDITORS / "vscode/syntaxes/kadrune.tmLanguage.json");
  // The delimiter re is needed because the pattern itself holds a parenthesis followed by a quote,
  // which would end a plain raw string.
  EXPECT_EQ(codes_in(grammar,
                     R"re("match": "\(\?i\)\(\?:([A-Z|]+)\)", "name": "keyword\.control\.condition)re",
                     "|"),
            conditions);
  EXPECT_EQ(codes_in(grammar, R"re("match": "\(\?:([A-Z|]+)\)",\s*"name": "keyword\.other\.action)re",
                     "|"),
            actions);
  const std::string package = read_file(EDITORS / "vscode/package.json");
  EXPECT_NE(package.find("\"path\": \"./syntaxes/kadrune.tmLanguage.json\""), std::string::npos);
}

// Each line of the table, then the highlight groups Vim gives its
// characters, each group once where it begins.
TEST(EditorFiles, VimShowsEachKindOfLine) {
  const std::string vim = KADRUNE_VIM;
  if (vim.empty()) GTEST_SKIP() << "vim is not installed";
  TempFolder folder;
  write_file(folder.path() / "28.DAT",
             "Kitchen rules: a comment, with a label\n"
             "?OWL \"look\"?tills KEY USER\n"
             "*PRI \"The DIED man\"\n"
             ".\n"
             "?CPI \"OPEN\"\n"
             "else\n"
             "*PRI \"why?\"\n"
             "*GOTO KITCHEN\n");
  // The runtime path is set before filetype detection starts, and the table is opened after both,
  // so that detection and highlighting act on it.
  write_file(folder.path() / "probe.vim",
             "set nocompatible\n"
             "let &rtp = '" + (EDITORS / "vim").string() + ",' . &rtp\n"
             "filetype on\n"
             "syntax on\n"
             "edit " + (folder.path() / "28.DAT").string() + "\n"
             "let out = [&filetype]\n"
             "for l in range(1, line('$'))\n"
             "  let names = []\n"
             "  for c in range(1, col([l, '$']) - 1)\n"
             "    call add(names, substitute(synIDattr(synID(l, c, 1), 'name'), 'kadrune', '', ''))\n"
             "  endfor\n"
             "  call add(out, join(uniq(names), ' '))\n"
             "endfor\n"
             "call writefile(out, '" + (folder.path() / "probe.out").string() + "')\n"
             "qa!\n");
  ProgramRun run = run_program(
      vim, {.arguments = {"-Nu", "NONE", "-i", "NONE", "-es", "-S",
                          (folder.path() / "probe.vim").string()}});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The filetype comes first, then one line for each of the table's eight. The *PRI line whose
  // text holds a question mark counts as a condition, the other as an action.
  EXPECT_EQ(read_file(folder.path() / "probe.out"),
            "kadrune\n"
            "Comment Label Comment\n"
            "CodeWord ConditionCode Condition Phrase CodeWord ConditionCode CodeWord Condition\n"
            "Action ActionCode Action ActionText ActionCode ActionText\n"
            "Separator\n"
            "CodeWord ConditionCode Condition Phrase\n"
            "Else\n"
            "Condition Phrase\n"
            "Action ActionCode Action\n");
}

}  // namespace
}  // namespace kadrune::testing
