// The action interpreter of the script language.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kadrune {

struct Engine;

// What run_action does once it has found a code: perform it and return, or
// perform it and go on testing the codes after it, or end the game, or stop
// the table being evaluated.
enum class ActionFlow : std::uint8_t { Returns, GoesOn, EndsGame, StopsTable };

// What an action code's arguments name, for tools that read scripts.
enum class ActionArgumentForm : std::uint8_t {
  None,               // MOR, DIE, DRI, DEL, INIT, INFO, STOP, INS
  Label,              // GOTO: the first word, found with ':' after it
  ItemAndText,        // CID: the first word names an item (as written), then a quoted text
  FlagAndValue,       // SET: the first word names a flag, then a value or RAND low high
  FlagName,           // INC, DEC: the whole remainder names a flag
  Number,             // INP: points
  RoomName,           // SCR: the quoted text is the room's name
  Room,               // UUL: the remainder is a room number
  StatusWord,         // UUS: the whole remainder, alive when it is ALIVE
  ItemAndStatus,      // UIS: an item, then a status word
  Item,               // DII: the first word names an item
  ItemAndLocation,    // UIL: an item, then ROOM, USER or a room number
  PersonAndLocation,  // UTL: a person, then ROOM, USER or a room number
  PersonAndStatus,    // UTS: a person, then a status word
  Text,               // PRI: the quoted text, or QUOTE
  FileName,           // DIS: the quoted text names a text file
};

struct ActionCodeInfo {
  std::string_view code;
  ActionFlow flow;
  ActionArgumentForm arguments;
};

// Every action code, in the order run_action searches the line for them.
std::span<const ActionCodeInfo> action_catalogue();

// Carries out one action line; its line end is cut in place. Returns 1 for
// DEL, which stops the table being evaluated, else 0. Actions that end the
// game throw GameOver.
std::int16_t run_action(Engine& engine, std::string& text);
// The same for an action line that is read where it lies: the line end is
// left out of the line it reads.
std::int16_t run_action(Engine& engine, std::string_view text);

}  // namespace kadrune
