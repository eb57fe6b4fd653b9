// Long texts typed to the screen from their own data files, with a pause
// every 23 reads.
#pragma once

#include <string_view>

namespace kadrune {

struct Engine;

// Types the file of that name line by line, through the jive filter while
// jive mode is on. A file that cannot be opened types nothing; the author is
// told on the console's warning channel.
void type_text_file(Engine& engine, std::string_view name);

// The "[More]" pause: the marker, one key (not echoed), then the marker is
// erased. The end of input ends the game.
void more_pause(Engine& engine);

}  // namespace kadrune
