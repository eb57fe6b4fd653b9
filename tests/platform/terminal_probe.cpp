// A small program for the terminal tests: reads keys and lines through the
// terminal console and tells what it got. The first argument is the plan of
// reads, one letter each (default klkl): k for a key, l for a line with no
// prompt, c for a command at a prompt drawn as the game draws it, with
// display strings around the "\n>", and a for an answer after a question.
// It ends with 130 when the player quit at a Ctrl-C.
#include <string>

#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  kadrune::TerminalConsole console;
  for (const char* read = argc > 1 ? argv[1] : "klkl"; *read != '\0'; ++read) {
    if (*read == 'k') {
      std::optional<unsigned char> key = console.read_key();
      if (!key) break;
      console.write("key " + std::to_string(*key) + "\n");
    } else if (*read == 'c') {
      console.write_control("\x1b[33m");
      console.write("\n>");
      console.write_control("\x1b[32m");
      std::optional<std::string> line = console.read_command(79);
      if (!line) break;
      console.write_control("\x1b[0m");
      console.write("command [" + *line + "]\n");
    } else if (*read == 'a') {
      console.write("Sure? ");
      std::optional<std::string> line = console.read_line(29);
      if (!line) break;
      console.write("answer [" + *line + "]\n");
    } else {
      std::optional<std::string> line = console.read_line(79);
      if (!line) break;
      console.write("line [" + *line + "]\n");
    }
  }
  console.write("end\n");
  return console.quit_at_interrupt() ? 130 : 0;
}
