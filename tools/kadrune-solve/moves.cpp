/*
 * Parses the author's moves file into added and removed commands, then merges them with commands
 * drawn from the world's scripts and items into one ordered list. All the sources go into one list
 * of candidates first; a single pass then normalizes each candidate and drops the removed, the
 * unplayable and the repeated, in that order. Normalizing uses the engine's word lists, so these
 * must be loaded before gather_moves is called.
 */
#include "moves.h"

#include <set>

#include "engine.h"
#include "text/normalize.h"
#include "tool_command_line.h"
#include "world/text_field.h"

namespace kadrune::solve {

namespace {

std::string at_line(std::string_view label, int line) {
  return std::string(label) + ":" + std::to_string(line) + ": ";
}

// Why the solver cannot play a command as one turn; empty when it can.
std::string why_unplayable(const std::string& typed, const std::string& normalized) {
  // The length, comma and quote tests read the typed text, since that is what gets played; the
  // SAVE, RESTORE and QUIT test reads the normalized line, so another spelling that normalizes to
  // one of them is caught too.
  if (typed.size() > MAX_LINE_LENGTH) {
    return "longer than " + std::to_string(MAX_LINE_LENGTH) + " characters";
  }
  if (typed.find(',') != std::string::npos) return "a comma splits it into two turns";
  if (typed.find('"') != std::string::npos) return "a double quote in a command is not played";
  if (normalized == "SAVE" || normalized == "RESTORE" || normalized == "QUIT") {
    return "it asks a question that the solver does not answer";
  }
  return {};
}

}  // namespace

Outcome<MoveChanges> parse_moves_file(std::string_view text, std::string_view label) {
  MoveChanges changes;
  int number = 0;
  for (const std::string& line : tools::lines_of(text)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '-' || line[0] == '+') {
      std::string command = line.substr(1);
      if (command.empty()) {
        return Failure{at_line(label, number) + "a command is needed after " + line.substr(0, 1)};
      }
      (line[0] == '-' ? changes.removed : changes.added).push_back(command);
    } else {
      changes.added.push_back(line);
    }
  }
  return changes;
}

MoveList gather_moves(const Engine& engine, const ScriptSurvey& survey,
                      const MoveChanges& changes) {
  std::vector<std::string> candidates;
  auto take_phrases = [&](const std::vector<ConditionPhrase>& phrases) {
    for (const ConditionPhrase& p : phrases) {
      // An empty phrase holds for every line; a NCP phrase asks for its absence.
      if ((p.code == "OWL" || p.code == "CPI") && !p.phrase.empty()) candidates.push_back(p.phrase);
    }
  };
  take_phrases(survey.general);
  for (const auto& room : survey.rooms) take_phrases(room.second);
  candidates.insert(candidates.end(), survey.joined.begin(), survey.joined.end());
  for (std::int16_t i = 0; i < engine.items.item_count; ++i) {
    std::string name(field_text(engine.items.records[static_cast<std::size_t>(i)].name));
    if (name.empty()) continue;
    for (const char* verb : {"GET ", "DROP ", "LOOK "}) candidates.push_back(verb + name);
  }
  candidates.emplace_back("WAIT");
  for (const std::string& added : changes.added) candidates.push_back(added);

  // A command is taken out by its meaning: any spelling that normalizes
  // to the same line.
  std::set<std::string> removed;
  for (const std::string& command : changes.removed) {
    removed.insert(normalize_line(engine.words, command));
  }
  MoveList list;
  std::set<std::string> seen;
  std::set<std::string> told;
  for (const std::string& typed : candidates) {
    std::string normalized = normalize_line(engine.words, typed);
    // Tested before playability, so that removing an unplayable command also silences its note.
    if (removed.count(normalized) != 0) continue;
    if (std::string why = why_unplayable(typed, normalized); !why.empty()) {
      // Keyed by the typed text, so two spellings of one unplayable command each get a note.
      if (told.insert(typed).second) list.notes += "not played: \"" + typed + "\": " + why + "\n";
      continue;
    }
    if (!seen.insert(normalized).second) continue;
    list.moves.push_back({typed, normalized});
  }
  return list;
}

}  // namespace kadrune::solve
