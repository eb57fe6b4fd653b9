// The question that Ctrl-C brings at a terminal: whether to quit the game.
#pragma once

namespace kadrune {

// What the program asks. Not the game's own QUIT question: it is answered
// with one key, and the game's text goes on unchanged when the answer is no.
inline constexpr char QUIT_QUESTION[] = "Quit the game? [Y]es, [N]o (Ctrl-C again quits at once) ";

// Asks on a new line, with the terminal read a key at a time without echo,
// and reads one key press. Y or y (or the end of input) is yes: the key is
// shown, and the cursor stays after it. Any other key is no: shown when it
// is a printable character, and the cursor goes to the start of the next
// line, for the reader to draw its line again there. Either way the Ctrl-C
// is answered; a second one meanwhile ends the program at once.
bool ask_whether_to_quit();

}  // namespace kadrune
