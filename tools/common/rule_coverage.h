// Which rule lines of a world fired while it was played: a rule observer to
// hang on the engine, and the listing of the condition and action lines of
// the general script and of every room file that never fired, as FILE:LINE
// with the line's text. A rule whose every condition line holds TFD never
// fires by design (it only prints a quip when nothing else fired), so its
// lines are neither listed nor counted.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "script/rule_observer.h"
#include "world_folder.h"

namespace kadrune {
struct Engine;
}

namespace kadrune::tools {

class FiredLines : public RuleObserver {
 public:
  FiredLines(const Engine& engine, const WorldFolder& world) : engine_(engine), world_(world) {}
  void line_fired(const ScriptTable& table, std::int16_t index) override;
  // A line of the file (named as the engine names it) fired elsewhere: on
  // another engine that plays the same world.
  void mark(const std::string& file, int line);
  // The line is counted from 1 in the file, as the engine tells it.
  bool fired(const std::string& file, int line) const;
  // Only the lines that fire count: the scan may pass over the others.
  bool watches_every_line() const override { return false; }

 private:
  const Engine& engine_;
  const WorldFolder& world_;
  // By the file's name in the folder, upper-cased.
  std::map<std::string, std::set<int>> fired_;
  // The sets by the names the engine gives the files, so that the folder
  // is searched for a name once; and the set of the file that fired last.
  std::map<std::string, std::set<int>*, std::less<>> by_engine_name_;
  std::string last_file_;
  std::set<int>* last_lines_ = nullptr;
};

struct NeverFired {
  // "FILE:LINE", FILE as the folder names it, the general script first and
  // then the room files by room number.
  std::vector<std::string> lines;
  // The text of each of them as the file has it, its line end cut.
  std::vector<std::string> texts;
  std::size_t rule_lines = 0;  // condition and action lines that can fire
};

NeverFired list_never_fired(const WorldFolder& world, const FiredLines& fired);

// A condition line (upper case) with a token that holds TFD. A rule whose
// condition lines all hold it only prints the quip of a line nothing else
// answered: its lines are neither listed nor counted as never fired.
bool holds_tfd(std::string_view line);

}  // namespace kadrune::tools
