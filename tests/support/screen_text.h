// What the engine shows on the screen, for transcripts compared byte for
// byte: the markers and their erasures, the fixed questions, the status line
// with its prompt, and the information screen.
#pragma once

#include <string>
#include <string_view>

namespace kadrune::testing {

// The room loader's marker while it reads a room file, and what erases it:
// six backspace, blank, backspace steps.
inline const std::string ERASE_WAIT = "\b \b\b \b\b \b\b \b\b \b\b \b";
inline const std::string WAIT_MARK = "[Wait]" + ERASE_WAIT;

// The pause in a long text, erased once a key is pressed: six backspaces,
// six blanks, six backspaces.
inline const std::string ERASE_MORE = "\b\b\b\b\b\b      \b\b\b\b\b\b";
inline const std::string MORE_MARK = "[More]" + ERASE_MORE;

// QUIT's question, and the end of a game that quits.
inline const std::string QUIT_ASK = "Type [Y]es to quit, [N]o to contine.\n>";
inline const std::string BYE = "\nBye!\n";

// Asked again and again while a room file is missing.
inline const std::string DISK_ASK = "Insert alternate disk into default drive and tap [Return].\n>";

// SAVE's and RESTORE's requests, before the default name is offered.
inline const std::string SAVE_ASK = "\nInsert save diskette and enter SAVE FileName\n";
inline const std::string RESTORE_ASK = "\nInsert save diskette and enter RESTORE FileName\n";

// SAVE's and RESTORE's dialogues up to the line they print once they have
// the answer; a failure follows on a line of its own.
inline std::string saving(std::string_view default_name) {
  return SAVE_ASK + "(Default is " + std::string(default_name) + ")>\nSaving...\n";
}
inline std::string restoring(std::string_view default_name) {
  return RESTORE_ASK + "(Default is " + std::string(default_name) + ")>\nRestoring...\n";
}

// Before every typed line: an empty line, the status line (the room's name,
// " - ", the day and time) and the prompt.
inline std::string prompt(std::string_view room, std::string_view clock) {
  return "\n" + std::string(room) + " - " + std::string(clock) + "\n>";
}
// The status line of a room without a name.
inline std::string prompt(std::string_view clock) { return prompt("", clock); }

// A time of the first morning as the clock shows it, the hour padded to two
// places: "5:26" is "Monday,  5:26 Am".
inline std::string monday_am(std::string_view hours_minutes) {
  return "Monday, " + std::string(hours_minutes.size() < 5 ? " " : "") +
         std::string(hours_minutes) + " Am";
}

// INFO's screen, with the figures it shows.
inline std::string info_screen(std::string_view clock, int moves, std::string_view room = "",
                               int points = 0, int insanity = 0) {
  return "\nKadrune Information:\nCurrent Time..... : " + std::string(clock) +
         "\nTotal Moves...... : " + std::to_string(moves) +
         "\nCurrent Room..... : " + std::string(room) +
         "\nTotal Points..... : " + std::to_string(points) +
         "\nCurrent Insanity. : " + std::to_string(insanity) + "\n";
}

}  // namespace kadrune::testing
