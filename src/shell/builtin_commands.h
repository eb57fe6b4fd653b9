// The commands the engine answers itself, before the scripts see the line.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kadrune {

struct Engine;

// How a row's words are looked for in the line.
enum class BuiltinMatch : std::uint8_t {
  Anywhere,   // every word occurs in the line, inside longer words too
  WholeLine,  // the line is exactly one of the words
  ItemNamed,  // as Anywhere, and the text after the first blank names an item
  EmptyLine,
};

// A row of the built-in command table, for tools that tell what a line
// sets off.
struct BuiltinCommandInfo {
  std::string_view words;  // separated by blanks
  BuiltinMatch match;
  bool debug_only;       // answers only when the pass phrase unlocked it
  bool gives_move_back;  // takes one off the moves before it acts
  bool marks_handled;    // sets handled to 1 after it acted; else the command
                         // leaves the line to the scripts when it did nothing
  bool reads_item_name;  // acts on the item named after the first blank
};

// Every row, in the order they are tried; every row whose test holds runs,
// so one line can set off several of them.
std::span<const BuiltinCommandInfo> builtin_command_catalogue();

// Whether the row's words are in the line as its match asks; for ItemNamed,
// whether an item is named is not looked at.
bool builtin_words_hold(const BuiltinCommandInfo& row, std::string_view line);

// Tries every built-in command on the normalized input_line, each test made
// whatever the earlier ones found, and sets engine.handled.
void try_builtin_commands(Engine& engine);

}  // namespace kadrune
