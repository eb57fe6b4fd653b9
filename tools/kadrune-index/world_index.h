// What kadrune-index shows of a world, gathered from the checker's facts
// (the uses of every name, the exits, the script tables as loaded) and from
// the engine itself (its tables as they stand when the game first waits for
// the player), and with a walkthrough, which rule lines it fired.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "world/persons.h"
#include "world_facts.h"
#include "world_folder.h"

namespace kadrune::index {

using check::NameUse;
using check::Place;

struct RuleLine {
  enum class Kind { Condition, Action, Else };
  Kind kind = Kind::Action;
  std::string text;
  int number = 0;
  // With a walkthrough: whether it fired (a condition line whose rule
  // fired, an action line that ran).
  std::optional<bool> fired;
};

// A condition line and the action lines that follow it, with the ELSE line
// and its actions after them; or action lines that no condition line leads
// to (reached by GOTO).
struct Rule {
  std::string file;
  std::vector<RuleLine> lines;
  int first_line() const { return lines.empty() ? 0 : lines.front().number; }
};

struct Exit {
  int from = -1;  // -1: from every room (GP.DAT)
  int to = 0;
  Place at;
  // The typed phrases of the rule's conditions (CPI, OWL), and its other
  // conditions, shortened; both empty for an action line no condition
  // leads to.
  std::vector<std::string> phrases;
  std::vector<std::string> guards;
  bool when_failed = false;  // the UUL runs after ELSE
};

struct Room {
  int number = 0;
  std::string name;  // from its SCR, else the file's first line
  std::string file;  // empty when the folder has no file for it
  bool start = false;
  bool led_to = false;     // some rule leads here
  bool ends_game = false;  // a DIE or STOP runs in its rules
  std::vector<Rule> rules;
};

struct Item {
  std::string name, description;
  int weight = 0, location = 0;
  bool takeable = false;
  int line = 0;  // of Item.DAT
  std::vector<NameUse> uses;
};

struct Person {
  std::string key, display_name;
  bool alive = false;
  int location = 0;
  std::vector<ScheduleEntry> stops;
  int line = 0;
  std::vector<NameUse> uses;
};

struct Flag {
  std::string name;
  int value = 0;  // when the game first waits for the player
  int line = 0;
  std::vector<NameUse> uses;
};

struct Word {
  std::string word, replacement;  // a noise word has no replacement
  int line = 0;
};

struct Page {
  std::string name;  // as the folder names it
  std::vector<NameUse> uses;
};

struct WorldIndex {
  std::string title;  // from world.txt, else the folder's name
  std::string folder;
  std::map<int, Room> rooms;
  std::vector<Rule> general_rules;  // GP.DAT
  std::string general_file;
  // Init.DAT: its lines, each an action, as one rule.
  Rule init;
  bool general_ends_game = false;
  std::vector<Exit> exits;
  std::vector<Item> items;
  std::vector<Person> persons;
  std::vector<Flag> flags;
  std::vector<Word> synonyms, noise_words;
  std::string synonyms_file, noise_words_file, items_file, persons_file, flags_file;
  std::vector<Page> pages;
  // With a walkthrough: its name, and how many rule lines it fired.
  std::string walkthrough;
  std::size_t rule_lines = 0, fired_lines = 0;
  std::string start_notes;  // what the engine told the author at start-up
};

// never_fired: with a walkthrough, the rule lines it never fired, as
// "FILE:LINE" with FILE as the folder names it.
WorldIndex index_world(tools::WorldFolder& world, const check::WorldFacts& facts,
                       const std::optional<std::set<std::string>>& never_fired);

// "FOLDER/FILE:LINE", as the other tools name a line.
std::string place_text(const WorldIndex& index, const Place& at);

}  // namespace kadrune::index
