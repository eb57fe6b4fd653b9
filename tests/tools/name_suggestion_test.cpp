// The name the tools suggest for a misspelt one.
#include "name_suggestion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kadrune::tools {
namespace {

TEST(NameSuggestion, NearestNameWithSwappedLettersAsOneEdit) {
  struct Case {
    const char* name;
    std::vector<std::string> names;
    std::string suggestion;
  };
  const Case cases[] = {
      {"DOR", {"LAMP", "DOOR"}, " (did you mean DOOR?)"},
      // Two edits by letters, one by a swap: near enough for three letters.
      {"KYE", {"KEY"}, " (did you mean KEY?)"},
      {"GAETOPEN", {"GATEOPEN", "GATE"}, " (did you mean GATEOPEN?)"},
      // The case alone comes before any nearer name.
      {"Lamp", {"Lamb", "LAMP"}, " (did you mean LAMP?)"},
      // Too far for its length, or from every name.
      {"AB", {"BA"}, ""},
      {"XYZZY", {"DOOR", "LAMP"}, ""},
      {"DOOR", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(did_you_mean(c.name, c.names), c.suggestion);
  }
}

}  // namespace
}  // namespace kadrune::tools
