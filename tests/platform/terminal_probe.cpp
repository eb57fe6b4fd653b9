// A small program for the terminal tests: reads a key, a line, a key and a
// line through the terminal console and tells what it got.
#include <string>

#include "platform/terminal_console.h"

int main() {
  kadrune::TerminalConsole console;
  for (int round = 0; round < 2; ++round) {
    std::optional<unsigned char> key = console.read_key();
    if (!key) break;
    console.write("key " + std::to_string(*key) + "\n");
    std::optional<std::string> line = console.read_line(79);
    if (!line) break;
    console.write("line [" + *line + "]\n");
  }
  console.write("end\n");
  return 0;
}
