// kadrune-check: finds the faults of a world before it is played.
//
// The world is read by the engine's own loaders (whose reports become
// errors), and its scripts are read through the engine's catalogues of
// condition and action codes and its data-line loop; what the engine would
// do with a line is worked out from the same rules the evaluator follows.
// Everything here works on a WorldFolder and gives back a report; the
// tool's main only parses arguments and prints.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "world_folder.h"

namespace kadrune::check {

enum class Severity { Warning, Error };

struct Diagnostic {
  std::string file;  // the name in the world folder; empty for the world as a whole
  int line = 0;      // 1-based; 0 for the file as a whole
  Severity severity = Severity::Error;
  std::string message;
};

struct Report {
  std::vector<Diagnostic> diagnostics;  // in file order, then by line
  std::size_t errors() const;
  std::size_t warnings() const;
};

Report check_world(tools::WorldFolder& world);

// "FOLDER/FILE:LINE: error: message", without a line end; the line is left
// out for a whole file, and the file for the whole world.
std::string format_diagnostic(const Diagnostic& diagnostic, const std::filesystem::path& folder);
// "kadrune-check: FOLDER: 2 errors, 1 warning"
std::string summary_line(const Report& report, const std::filesystem::path& folder);

}  // namespace kadrune::check
