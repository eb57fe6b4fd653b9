/*
 * Splits the lines typed at the prompt between the program and the game, and ties the game's lines
 * to the undo history. run stores a line meant for the game in played_, and the next at_prompt
 * turns it into a level of undo. The two must therefore alternate, with the line played out in
 * between.
 */
#include "shell/program_commands.h"

#include "engine.h"
#include "text/ascii.h"

namespace kadrune {

namespace {

// A typed line as the program shows it back: control bytes as '?', and an
// empty line by name.
std::string shown(const std::string& line) {
  if (line.empty()) return "an empty line";
  std::string text = line;
  for (char& c : text) {
    // Without the cast, a signed char of 0x80 or more would be negative and turn into '?',
    // spoiling UTF-8 letters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

void ProgramCommands::at_prompt() {
  if (!history_.started()) {
    history_.start(engine_);
  } else if (played_) {
    history_.take(engine_, *played_);
  }
  // Emptied so that a line is recorded once: after "north" and then \help, the second prompt finds
  // nothing to take.
  played_.reset();
}

void ProgramCommands::forget() {
  history_.clear();
  played_.reset();
}

void ProgramCommands::say(const std::string& text) {
  engine_.print_control(engine_.colors.normal);
  engine_.print(text);
}

bool ProgramCommands::run(const std::string& line) {
  if (line.empty() || line[0] != '\\') {
    played_ = line;
    return false;
  }
  std::string word = lower_cased(line.substr(1));
  // When only blanks follow the backslash, npos + 1 wraps to 0 and the whole word is erased, which
  // ends as an unknown command.
  word.erase(word.find_last_not_of(" \t") + 1);
  if (word == "undo" || word == "u") {
    undo();
  } else if (word == "redo") {
    redo();
  } else if (word == "restart") {
    restart();
  } else if (word == "help") {
    help();
  } else {
    say("[" + shown(line) + " is no command of the program; \\help lists them.]\n");
  }
  return true;
}

void ProgramCommands::undo() {
  std::optional<std::string> line = history_.undo(engine_);
  say(line ? "[Undone: " + shown(*line) + "]\n" : "[Nothing to undo.]\n");
}

void ProgramCommands::redo() {
  std::optional<std::string> line = history_.redo(engine_);
  say(line ? "[Redone: " + shown(*line) + "]\n" : "[Nothing to redo.]\n");
}

// Any answer but one beginning with Y goes back to the game, as QUIT's.
void ProgramCommands::restart() {
  say("Type [Y]es to start the game anew, [N]o to go on.\n>");
  std::string answer = upper_cased(engine_.read_answer());
  // The history is still whole when this is thrown; forget empties it.
  if (!answer.empty() && answer[0] == 'Y') throw RestartGame{};
}

void ProgramCommands::help() {
  say("Commands to the program, each typed as a line of its own:\n"
      "  \\undo (or \\u)  takes back the last move\n"
      "  \\redo          puts back the move last taken back\n"
      "  \\restart       starts the game anew\n"
      "  \\help          shows this list\n");
}

}  // namespace kadrune
