// What the checker learns of a world on its way through it, for the tools
// that show a world rather than judge it (kadrune-index): every place a
// rule names an item, a person, a flag or a text page, every exit a UUL
// makes, and the script tables as the engine loaded them, each line with
// the file line it starts on.
#pragma once

#include <string>
#include <vector>

#include "check.h"

namespace kadrune::check {

struct Place {
  std::string file;  // as the world folder names it
  int line = 0;
};

enum class NameKind { Item, Person, Flag, Page };

struct NameUse {
  NameKind kind = NameKind::Item;
  std::string name;  // as the rule names it, upper case (a page: as written)
  std::string code;  // the condition or action code that names it
  bool by_action = false;  // an action line; else a condition
  Place at;
};

// A UUL of a room file (from is the room) or of GP.DAT (from is -1).
struct ExitFact {
  int from = -1;
  int to = 0;
  Place at;
};

struct ScriptLineFact {
  std::string text;  // as stored, line end cut
  int number = 0;    // the file line it starts on
};

struct ScriptFacts {
  std::string name;  // as the folder names it
  int room = -1;     // -1: GP.DAT
  std::vector<ScriptLineFact> lines;
};

struct WorldFacts {
  std::vector<NameUse> uses;  // in the order the checks meet them
  std::vector<ExitFact> exits;
  std::vector<ScriptFacts> scripts;  // GP.DAT first, then the rooms by number
  // Init.DAT's lines, each an action run before the first room.
  ScriptFacts init;
  // The file line of each record of the item, person and flag tables, in
  // table order.
  std::vector<int> item_lines, person_lines, flag_lines;
};

// Checks the world as check_world does, and fills facts on the way.
Report check_world(tools::WorldFolder& world, WorldFacts& facts);

}  // namespace kadrune::check
