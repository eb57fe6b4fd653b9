// Text pages typed to the screen for the scripts' DIS, with a pause every
// 23 reads, and the "[More]" pause itself.
#pragma once

#include <string_view>

namespace kadrune {

struct Engine;

// Types the page of that name line by line, through the jive filter while
// jive mode is on. A page that cannot be opened types nothing; the author is
// told on the console's warning channel.
void type_text_file(Engine& engine, std::string_view name);

// The "[More]" pause: the marker, one key (not echoed), then the marker is
// erased. The end of input ends the game.
void more_pause(Engine& engine);

}  // namespace kadrune
