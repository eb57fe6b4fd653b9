// Loading the synonym list (General.DAT) and the noise-word list (Trash.DAT).
#pragma once

#include "datafiles/load_context.h"
#include "text/normalize.h"

namespace kadrune {

void load_synonyms(const LoadContext& context, SynonymTable& table);
void load_noise_words(const LoadContext& context, NoiseWordTable& table);

}  // namespace kadrune
