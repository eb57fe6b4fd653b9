/*
 * Generates a world as plain data files, with nothing random, so the same number of rooms gives
 * the same files. write_big_world writes the shared files and then one file per room, whose text
 * comes from room_file. The two must agree on names and numbers: flags set in rooms are listed in
 * Puzzle.DAT, and the start room and the key's place are written as a literal 27 that has to match
 * FIRST_ROOM.
 */
#include "solve_big_world.h"

#include <fstream>
#include <string>

namespace kadrune::testing {

namespace {

constexpr int FIRST_ROOM = 27;
constexpr int ROOM_LINES = 400;
constexpr int COLUMNS = 60;
constexpr int FLAGS = 100;
constexpr int ITEMS = 60;
constexpr int WORDS = 997;
// One room in so many has a lever.
constexpr int LEVER_EVERY = 31;

void write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string word(int n) { return "THING" + std::to_string(n % WORDS); }

// One room: its exits on the grid, a rule that sets and scores a flag,
// then rules that describe things, until the file has its 400 lines.
std::string room_file(int index, int rooms) {
  const int room = FIRST_ROOM + index;
  std::string text = "Room " + std::to_string(room) + ", generated.\n";
  text += "?OWL \"\"\n*SCR \"Room " + std::to_string(room) + "\"\n.\n";
  // A neighbour outside the world gets no exit, which also covers a last row that is not full.
  auto exit = [&](const char* way, int to) {
    if (to < 0 || to >= rooms) return;
    text += std::string("?OWL \"") + way + "\"\n*UUL " + std::to_string(FIRST_ROOM + to) + "\n.\n";
  };
  exit("N", index - COLUMNS);
  exit("S", index + COLUMNS);
  // The range check in exit is not enough here: index 60 starts the second row, and index 59 is a
  // valid room but at the far end of the first.
  if (index % COLUMNS != 0) exit("W", index - 1);
  if (index % COLUMNS != COLUMNS - 1) exit("E", index + 1);
  // Index 30 has the first lever and sets FLAG0, index 61 sets FLAG1; from index 3130 on the flags
  // are used again.
  const std::string flag = "FLAG" + std::to_string(index / LEVER_EVERY % FLAGS);
  if (index % LEVER_EVERY == LEVER_EVERY - 1) text += "?CPI \"PULL LEVER\"?TPS " + flag + " 0\n*PRI \"A lever clicks somewhere.\"\n*SET " +
          flag + " 1\n*INP 1\n.\n";
  if (index == rooms - 1) {
    text += "?OWL \"OPEN DOOR\"?TIL KEY USER\n*PRI \"The door opens: you are out.\"\n*STOP\n.\n";
  }
  // Starting at 1 counts the empty piece after the last newline too, so the filling below ends at
  // 398 to 400.
  int lines = 1;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  for (int k = 0; lines + 3 <= ROOM_LINES; ++k, lines += 3) {
    text += "?CPI \"EXAMINE " + word(index * 7 + k) + "\"\n*PRI \"It is " + word(index + k) +
            ", much like any other thing in room " + std::to_string(room) + ".\"\n.\n";
  }
  return text;
}

}  // namespace

void write_big_world(const std::filesystem::path& folder, int rooms) {
  std::filesystem::create_directories(folder);
  write(folder / "Total.DAT", std::to_string(FIRST_ROOM + rooms - 1) + "\n");
  write(folder / "Init.DAT", "*UUS ALIVE\n*SCR \"Room 27\"\n");
  std::string flags;
  for (int f = 0; f < FLAGS; ++f) flags += "FLAG" + std::to_string(f) + "\n";
  write(folder / "Puzzle.DAT", flags);
  std::string items = "KEY \"A key.\" OK 1 27\n";
  // Starts at 1 because KEY is the first of the ITEMS. With 300 rooms STONE10 lies in room 27 +
  // 370 % 300 = 97.
  for (int i = 1; i < ITEMS; ++i) {
    items += "STONE" + std::to_string(i) + " \"A stone.\" OK 1 " +
             std::to_string(FIRST_ROOM + (i * 37) % rooms) + "\n";
  }
  write(folder / "Item.DAT", items);
  write(folder / "Person.DAT", "");
  write(folder / "General.DAT", "NORTH N\nSOUTH S\nEAST E\nWEST W\nTAKE GET\n");
  write(folder / "Trash.DAT", "THE\n");
  write(folder / "GP.DAT", "?OWL \"HELP\"\n*PRI \"Explore.\"\n.\n?TFD\n.\n");
  for (int index = 0; index < rooms; ++index) {
    write(folder / (std::to_string(FIRST_ROOM + index) + ".DAT"), room_file(index, rooms));
  }
}

}  // namespace kadrune::testing
