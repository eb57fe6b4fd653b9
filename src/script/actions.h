// The action interpreter of the script language.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kadrune {

struct Engine;

// What run_action does once it has found a code: perform it and return, or
// perform it and go on testing the codes after it, or end the game, or stop
// the table being evaluated. Each code's row says it, and run_action goes by
// the row.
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
inline constexpr std::size_t ACTION_CODE_COUNT = 24;

// A code an action line performs: its row of the catalogue, and where the
// line holds it first.
struct PerformedAction {
  std::uint8_t code;
  std::size_t at;
  const ActionCodeInfo& info() const { return action_catalogue()[code]; }
};

// The codes an action line performs, in the order they are carried out.
class PerformedActions {
 public:
  const PerformedAction* begin() const { return codes_.data(); }
  const PerformedAction* end() const { return codes_.data() + count_; }
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  // The code the line is for: the one that ends its testing.
  const PerformedAction& back() const { return codes_[count_ - 1]; }
  void add(PerformedAction performed) { codes_[count_++] = performed; }

 private:
  std::array<PerformedAction, ACTION_CODE_COUNT> codes_;
  std::size_t count_ = 0;
};

// Every code of the catalogue that the line holds anywhere, in the
// catalogue's order, up to and including the first that does not go on.
// The line ends at its first line end; case matters, and quoted texts are
// searched too.
PerformedActions performed_actions(std::string_view line);

// Carries out one action line; its line end is cut in place. Returns 1 for
// DEL, which stops the table being evaluated, else 0. Actions that end the
// game throw GameOver.
std::int16_t run_action(Engine& engine, std::string& text);
// The same for an action line that is read where it lies: the line end is
// left out of the line it reads.
std::int16_t run_action(Engine& engine, std::string_view text);

}  // namespace kadrune
