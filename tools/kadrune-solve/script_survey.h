// What the scripts of a world hold that the solver needs to know before it
// plays: the phrases of their conditions, and whether any rule can tell the
// time, the insanity or a random draw apart.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "world_folder.h"

namespace kadrune::solve {

// A phrase of a condition token, upper case as the rules compare it.
struct ConditionPhrase {
  std::string code;  // CPI, OWL or NCP
  std::string phrase;
};

struct ScriptSurvey {
  // The phrases of GP.DAT and of each room file, in file order; the rooms
  // by number.
  std::vector<ConditionPhrase> general;
  std::map<std::int16_t, std::vector<ConditionPhrase>> rooms;
  // The phrases of the CPI conditions of one condition line, joined by
  // spaces in line order, for every line that holds two or more: a command
  // that holds each of them (GP.DAT first, then the rooms by number).
  std::vector<std::string> joined;
  // A condition tests the day, the hour or the minute (ET?, LT?, GT? of D,
  // H or M).
  bool tests_time = false;
  // A condition tests the insanity (ETI, LTI, GTI).
  bool tests_insanity = false;
  // The persons a TPL or NPL condition looks for at a room number (any
  // location but ROOM).
  std::set<std::string> persons_at_numbers;
  // An action line holds SET and RAND: a draw that reads the minute.
  bool draws_at_random = false;
};

ScriptSurvey survey_scripts(const tools::WorldFolder& world);

}  // namespace kadrune::solve
