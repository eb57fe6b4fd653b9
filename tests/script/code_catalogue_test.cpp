// The read-only views of the condition and action catalogues say what the
// interpreters do: the codes in search order, and for each action code
// whether run_action returns, goes on testing, ends the game or stops the
// table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/actions.h"
#include "script/conditions.h"
#include "support/fixture_world.h"

namespace kadrune::testing {
namespace {

TEST(CodeCatalogue, ConditionCodesInSearchOrder) {
  std::string codes;
  for (const ConditionCodeInfo& info : condition_catalogue()) codes += std::string(info.code) + " ";
  EXPECT_EQ(codes,
            "TIS ALT TFD NOT UID TIL NIL TPL NPL TUL NUL TTS NTS TPS NPS ETD LTD GTD ETH LTH GTH "
            "ETM LTM GTM ETI LTI GTI CPI OWL NCP EWL ");
}

TEST(CodeCatalogue, ActionCodesInSearchOrder) {
  std::string codes;
  for (const ActionCodeInfo& info : action_catalogue()) codes += std::string(info.code) + " ";
  EXPECT_EQ(codes,
            "MOR DIE DRI GOTO DEL INIT CID SET INC INFO INP DEC SCR UUL UUS UIS DII STOP UIL UTL "
            "INS UTS PRI DIS ");
}

// A code is found wherever it stands: at every place of a line, across the
// blocks a line is looked through in, and at its very end; one cut short
// by the end is not.
TEST(CodeCatalogue, CodesAreFoundWhereverTheyStand) {
  auto codes = condition_catalogue();
  auto found_by_find = [&](std::string_view text) {
    std::uint32_t bits = 0;
    for (std::size_t c = 0; c < codes.size(); ++c) {
      if (text.find(codes[c].code) != std::string_view::npos) bits |= std::uint32_t{1} << c;
    }
    return bits;
  };
  std::vector<std::string> texts = {"", "TI", "TIS", "xTI", "TISALTNOTCPIOWLNCPEWLGTIETILTI"};
  for (const ConditionCodeInfo& info : codes) {
    for (std::size_t at = 0; at < 40; ++at) {
      for (std::size_t after : {0, 1, 2, 13, 30}) {
        texts.push_back(std::string(at, 'x') + std::string(info.code) + std::string(after, 'Q'));
      }
      texts.push_back(std::string(at, 'X') + std::string(info.code.substr(0, 2)));
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(condition_codes_in(text), found_by_find(text));
  }
  // The fourth letter of a code of four counts, up to the end of the line.
  for (std::size_t at = 0; at < 40; ++at) {
    SCOPED_TRACE(at);
    const std::string filler(at, 'x');
    const PerformedActions whole = performed_actions(filler + "GOTO");
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole.back().info().code, "GOTO");
    EXPECT_EQ(whole.back().at, at);
    EXPECT_TRUE(performed_actions(filler + "GOT").empty());
  }
}

// Each code is run with a later code of the catalogue behind it: a code
// that goes on reaches the later one, a code that returns does not.
TEST(CodeCatalogue, ActionFlowIsWhatRunActionDoes) {
  auto codes = action_catalogue();
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const ActionCodeInfo& info = codes[i];
    SCOPED_TRACE(std::string(info.code));
    FixtureWorld world(PlainFiles{});
    EngineInWorld w(world, "k");  // a key for MOR's pause
    // STOP ends the game when it is reached; DIS names a file that is not
    // there, which the engine tells on the warning channel.
    bool before_stop = info.code != "STOP" && i < 17;
    std::string line = std::string(info.code) + (before_stop ? " x STOP" : " x DIS \"none\"");
    bool ended = false;
    std::int16_t result = 0;
    try {
      result = run_action(w.engine, line);
    } catch (const GameOver&) {
      ended = true;
    }
    bool reached_later = before_stop ? ended : !w.console.warnings().empty();
    switch (info.flow) {
      case ActionFlow::EndsGame:
        EXPECT_TRUE(ended);
        break;
      case ActionFlow::StopsTable:
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(ended);
        break;
      case ActionFlow::GoesOn:
        EXPECT_TRUE(reached_later);
        break;
      case ActionFlow::Returns:
        if (info.code != "DIS") {
          EXPECT_FALSE(reached_later);
        }
        EXPECT_FALSE(ended);
        EXPECT_EQ(result, 0);
        break;
    }
  }
}

// The codes a line carries out, as the checker and the solver read them:
// catalogue order, not the line's, up to the first that does not go on.
TEST(CodeCatalogue, PerformedActionsStopAtTheFirstCodeThatEndsTheLine) {
  struct Case {
    const char* line;
    const char* performed;  // code@place, in the order carried out
  };
  const Case cases[] = {
      {"PRI \"Hello\"", "PRI@0 "},         {"PRI \"a\" INFO MOR", "MOR@13 INFO@8 PRI@0 "},
      {"PRI \"DIE now\" UUL 3", "DIE@5 "}, {"SET F 1 DEL", "DEL@8 "},
      {"UUL 3\r\nDIE", "UUL@0 "},          {"print nothing", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string performed;
    for (const PerformedAction& p : performed_actions(c.line)) {
      performed += std::string(p.info().code) + "@" + std::to_string(p.at) + " ";
    }
    EXPECT_EQ(performed, c.performed);
  }
}

}  // namespace
}  // namespace kadrune::testing
