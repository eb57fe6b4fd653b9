#include "text/jive.h"

namespace kadrune {

std::string jive_text(std::string_view text) { return std::string(text); }

}  // namespace kadrune
