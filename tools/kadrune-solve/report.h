// What kadrune-solve prints, and the walkthrough file it writes.
#pragma once

#include <filesystem>
#include <string>

#include "solver.h"

namespace kadrune::solve {

// The report for the world in folder: the win, the dead ends, the deaths,
// the rule lines that never fired (FILE:LINE, the folder's path before the
// file) and the summary line.
std::string format_report(const Result& result, const std::filesystem::path& folder);

// The winning commands, one a line, so that kadrune plays them to the end:
// each pause of the game ([More]) is answered by an empty line where the
// game waits for it.
std::string walkthrough_text(const Result& result);

}  // namespace kadrune::solve
