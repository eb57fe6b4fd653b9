/*
 * Scans the general script and the room scripts once and gathers in a ScriptSurvey what their
 * conditions look at. survey_scripts picks the files and the phrase list each one fills;
 * survey_file reads the lines, splits them into condition tokens and sets flags that are never
 * cleared again, so one matching line anywhere is enough.
 */
#include "script_survey.h"

#include <algorithm>
#include <string_view>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "script/conditions.h"
#include "script/script_table.h"
#include "text/ascii.h"

namespace kadrune::solve {

namespace {

bool is_time_code(std::string_view code) {
  return code.size() == 3 && (code[0] == 'E' || code[0] == 'L' || code[0] == 'G') &&
         code[1] == 'T' && (code[2] == 'D' || code[2] == 'H' || code[2] == 'M');
}

// Reads one script file as the engine loads it, line by line.
void survey_file(const tools::WorldFolder& world, const std::string& file, ScriptSurvey& survey,
                 std::vector<ConditionPhrase>& phrases) {
  const DataFileEntry& row = catalogue_entry(DataFileKind::RoomScript);
  std::vector<tools::WorldLine> lines = world.lines(file, row.read_size);
  const auto codes = condition_catalogue();
  for (std::size_t i = 0; i < lines.size() && i < MAX_SCRIPT_LINES; ++i) {
    std::string text = lines[i].text;
    cut_line_end(text);
    if (!text.empty() && text[0] == '*') {
      if (text.find("SET") != std::string::npos && text.find("RAND") != std::string::npos) {
        survey.draws_at_random = true;
      }
    }
    // An action line holding '?' is a condition line where the scan meets it.
    std::string upper = upper_cased(text);
    // copy is a view into upper that moves forward as tokens are taken, so upper must stay
    // unchanged until the loop ends.
    std::string_view copy = upper;
    std::string joined;
    int cpis = 0;
    while (std::optional<std::string_view> token = next_condition_token(copy)) {
      FoundCodes found = find_condition_codes(*token);
      for (std::size_t c = 0; c < codes.size(); ++c) {
        // Bit c of found.codes stands for entry c of the catalogue, and one token may set several.
        if ((found.codes & (std::uint32_t{1} << c)) == 0) continue;
        std::string_view code = codes[c].code;
        if (is_time_code(code)) survey.tests_time = true;
        if (code == "ETI" || code == "LTI" || code == "GTI") survey.tests_insanity = true;
        if (codes[c].arguments == ConditionArgumentForm::PersonAndLocation) {
          // Skips the code word and the character after it: "TPL BOB 12" leaves "BOB 12", so BOB
          // is recorded, while "TPL BOB ROOM" is not. The min keeps substr from throwing on a bare
          // code.
          std::string_view arguments = token->substr(std::min(token->size(), found.code_word_length + 1));
          std::size_t space = arguments.find(' ');
          std::string_view where =
              space == std::string_view::npos ? std::string_view() : arguments.substr(space + 1);
          if (where != "ROOM") survey.persons_at_numbers.emplace(arguments.substr(0, space));
        }
        if (codes[c].arguments == ConditionArgumentForm::Phrase) {
          phrases.push_back({std::string(code), std::string(found.phrase)});
          // Phrases OPEN and DOOR on one line join to "OPEN DOOR"; empty ones are not counted.
          if (code == "CPI" && !found.phrase.empty()) {
            joined += (cpis++ == 0 ? "" : " ") + std::string(found.phrase);
          }
        }
      }
    }
    if (cpis > 1) survey.joined.push_back(joined);
  }
}

}  // namespace

ScriptSurvey survey_scripts(const tools::WorldFolder& world) {
  ScriptSurvey survey;
  const std::string general(catalogue_entry(DataFileKind::GeneralScript).name);
  if (world.find(general) != nullptr) survey_file(world, general, survey, survey.general);
  for (const tools::WorldFile& file : world.files()) {
    int room = tools::room_of_file_name(file.name);
    // The upper limit is the largest std::int16_t, so the cast below keeps the room number intact.
    if (room < 0 || room > 32767) continue;
    survey_file(world, file.name, survey, survey.rooms[static_cast<std::int16_t>(room)]);
  }
  return survey;
}

}  // namespace kadrune::solve
