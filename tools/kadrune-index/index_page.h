// The index page: one HTML file that needs neither the network nor a
// script, with the map drawn in it and every room, rule, item, person,
// flag, word and text page of the world. Every name links to where the
// page defines it, and every rule line shows its FILE:LINE as the other
// tools write it, for an editor to jump to.
#pragma once

#include <string>

#include "world_index.h"

namespace kadrune::index {

// map_svg: the map as dot drew it (an SVG document), or empty; then
// no_map_reason says why there is none.
std::string index_page(const WorldIndex& index, const std::string& map_svg,
                       const std::string& no_map_reason);

}  // namespace kadrune::index
