// A small program for the terminal tests: reads keys and lines through the
// terminal console and tells what it got. The first argument is the plan of
// reads, one letter each: k for a key, l for a line (default klkl).
#include <string>

#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  kadrune::TerminalConsole console;
  for (const char* read = argc > 1 ? argv[1] : "klkl"; *read != '\0'; ++read) {
    if (*read == 'k') {
      std::optional<unsigned char> key = console.read_key();
      if (!key) break;
      console.write("key " + std::to_string(*key) + "\n");
    } else {
      std::optional<std::string> line = console.read_line(79);
      if (!line) break;
      console.write("line [" + *line + "]\n");
    }
  }
  console.write("end\n");
  return 0;
}
