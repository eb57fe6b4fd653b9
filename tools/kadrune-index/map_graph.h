// The map of a world: its rooms and the exits its rules make, as a graph
// for Graphviz's dot, and dot run to lay it out as SVG.
#pragma once

#include <filesystem>
#include <string>

#include "platform/outcome.h"
#include "world_index.h"

namespace kadrune::index {

// The graph in the dot language. Each room is a node whose id is
// "map-room-N" and whose link goes to the room in the page; each exit an
// edge whose id is "map-exit-N" (in the order of the index's exits),
// labelled with the phrases and conditions of its rule. The exits of
// GP.DAT start at one node "map-every-room".
std::string map_dot(const WorldIndex& index);

// The program dot runs as: found on the PATH, unless KADRUNE_DOT names it.
std::string dot_program();

// Runs dot on the file to write SVG into svg_file; a failure says why (dot
// is not installed, or it failed).
Status render_svg(const std::filesystem::path& dot_file, const std::filesystem::path& svg_file);

// Where links of the map go: the page beside it.
inline constexpr const char* PAGE_NAME = "index.html";

// The id of a rule line in the page: "line-FILE-LINE".
std::string line_anchor(std::string_view file, int line);

// An id for a name in the page: its bytes kept where an id may hold them,
// every other byte as _XX.
std::string anchor(std::string_view kind, std::string_view name);

}  // namespace kadrune::index
