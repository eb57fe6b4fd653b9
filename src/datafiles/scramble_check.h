// A look at the data folder before the game starts: data files given as
// plain sources, or scrambled with another key, load as nonsense. The author
// is told once, on the warning channel, what is wrong and how to mend it.
#pragma once

#include "datafiles/load_context.h"

namespace kadrune {

void check_scrambling(const LoadContext& context);

}  // namespace kadrune
