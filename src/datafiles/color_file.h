// Color.DAT: the four display strings, read at start-up.
#pragma once

#include "datafiles/load_context.h"
#include "platform/screen_colors.h"

namespace kadrune {

// Reads Color.DAT when it exists; without it all four strings are empty.
ScreenColors load_screen_colors(const LoadContext& context);

}  // namespace kadrune
