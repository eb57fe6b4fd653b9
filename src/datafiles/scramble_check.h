// A look at the data folder before the game starts: data files given as
// plain sources, or scrambled with another key, load as nonsense. The author
// is told once, on the warning channel, what is wrong and how to mend it.
#pragma once

namespace kadrune {

struct Engine;

void check_scrambling(Engine& engine);

}  // namespace kadrune
