// Notes for the game's author, on the console's warning channel: each note
// is written once a game, however often its cause comes back.
#pragma once

#include <set>
#include <string>

#include "platform/console.h"

namespace kadrune {

class WarningSink {
 public:
  explicit WarningSink(Console& console) : console_(console) {}

  // Writes the note unless it was written before; the first few thousand
  // notes are remembered.
  void warn(const std::string& note) {
    if (given_.count(note) != 0) return;
    if (given_.size() < MAX_REMEMBERED) given_.insert(note);
    console_.warn(note);
  }
  // The notes may all be written again: for a tool that plays many games
  // from one engine, each as if it were the first.
  void forget() { given_.clear(); }

 private:
  static constexpr std::size_t MAX_REMEMBERED = 4096;
  Console& console_;
  std::set<std::string> given_;
};

}  // namespace kadrune
