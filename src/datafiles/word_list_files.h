// Loading the synonym list (General.DAT) and the noise-word list (Trash.DAT).
#pragma once

namespace kadrune {

struct Engine;

void load_synonyms(Engine& engine);
void load_noise_words(Engine& engine);

}  // namespace kadrune
