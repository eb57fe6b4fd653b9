#include "script/actions.h"

#include "datafiles/data_file.h"
#include "engine.h"

namespace kadrune {

// The action catalogue is not in the engine yet: a line is cut at its end
// and otherwise does nothing.
std::int16_t run_action(Engine&, std::string& text) {
  cut_line_end(text);
  return 0;
}

}  // namespace kadrune
