// A world archive: one .zip file holding a world folder's files, read by the
// browser player's page. Written with libzip.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/outcome.h"

namespace kadrune::publish {

// The archive's bytes: every file at the archive's top, in the order given,
// compressed, each dated the same fixed day so that the same world gives
// the same bytes.
Outcome<std::string> world_archive(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace kadrune::publish
