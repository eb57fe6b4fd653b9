// The commands the solver tries in every state: gathered from the world
// itself, then changed by the author's file of moves.
//
// Gathered, in this order: the phrase of every OWL and CPI condition of
// GP.DAT and of the room files (rooms by number, each file in line order);
// GET, DROP and LOOK with the name of every item; WAIT. A moves file then
// adds a line "COMMAND" (or "+COMMAND") and takes out a line "-COMMAND";
// "#" starts a comment line. Commands that mean the same to the game (the
// same line once normalized) are tried once, as first written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.h"
#include "script_survey.h"

namespace kadrune {
struct Engine;
}

namespace kadrune::solve {

struct Move {
  std::string typed;       // as the walkthrough types it
  std::string normalized;  // as the built-in commands and the rules see it
};

struct MoveList {
  std::vector<Move> moves;
  // Why a command was left out, one note a line, for the author.
  std::string notes;
};

// The moves file's changes, in file order.
struct MoveChanges {
  std::vector<std::string> added;
  std::vector<std::string> removed;
};
// A line that cannot be read is a failure "LABEL:LINE: message".
Outcome<MoveChanges> parse_moves_file(std::string_view text, std::string_view label);

// The engine has started the world (its items and word lists are loaded).
MoveList gather_moves(const Engine& engine, const ScriptSurvey& survey,
                      const MoveChanges& changes);

}  // namespace kadrune::solve
