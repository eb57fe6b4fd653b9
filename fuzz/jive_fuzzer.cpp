// The jive filter on arbitrary text: whole texts, single words, tails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text/jive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kadrune;
  std::string text(reinterpret_cast<const char*>(data), size);
  std::string rewritten = jive_text(text);
  std::string word = text.substr(0, 40);
  jive_word(word);
  std::string capital = rewritten.substr(0, 20);
  match_capital(capital, text);
  add_jive_tail(text);
  return 0;
}
