// The page's console. What the game writes goes to the page, which shows it
// as a terminal would; a read suspends the game (its call stack unwound and
// later rewound by Asyncify) until the player has typed a line or pressed a
// key. The other half of this console is the page's script, reached through
// Module.kadrunePage (see player.js): under Node the tests put a scripted
// page there. What the game writes is held until it waits for the player
// (or warns the author, or ends): the page cannot show anything before then,
// and one call out of the module a command costs less than one a text.
#pragma once

#include <string>

#include "platform/console.h"

namespace kadrune::web {

class WebConsole : public Console {
 public:
  void write(std::string_view bytes) override;
  // The page gives the whole typed line; only its first max_length bytes
  // are copied in.
  std::optional<std::string> read_line(std::size_t max_length) override;
  std::optional<unsigned char> read_key() override;
  // Notes for the author go to the browser's console, not the transcript.
  void warn(std::string_view message) override;
  // Hands what the game has written to the page.
  void flush();

 private:
  std::string pending_;
};

}  // namespace kadrune::web
