// The jive filter: rewrites printed texts into a slang dialect while jive
// mode is on. Words found in a fixed table are replaced, some endings are
// respelled, and a short text gains a closing exclamation.
#pragma once

#include <string>
#include <string_view>

namespace kadrune {

// The rewritten text; the text itself is not changed.
std::string jive_text(std::string_view text);
// Translates one run of letters and digits in place.
void jive_word(std::string& word);
// Raises the replacement's first letter when the replaced word begins with
// a capital.
void match_capital(std::string& replacement, std::string_view word);
// Appends the tail chosen by the text's sixth character, if any.
void add_jive_tail(std::string& text);

}  // namespace kadrune
