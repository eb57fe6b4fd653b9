// The levels of \undo and \redo: the game's image at the last prompt, and
// for each typed line before it what that line changed in the image.
//
// A level keeps only the bytes of the image that its line changed (the
// tables are mostly the same from move to move), and the room's rules only
// as the file and stamp the image names. Taking a level is paid on every
// typed line, so it looks at the engine as cheaply as it can: each table is
// compared with a copy of it as the image holds it, only in the fields a
// move can change while the table's fixed fields keep the copy's mark
// (world/fixed_fields.h), else whole; only the records that differ are
// encoded again. Undoing a level swaps its bytes with the image's, so the
// same level then redoes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "script/puzzle_flags.h"
#include "world/items.h"
#include "world/persons.h"

namespace kadrune {

struct Engine;

class UndoHistory {
 public:
  static constexpr std::size_t LEVELS = 100;
  explicit UndoHistory(std::size_t levels = LEVELS);

  // Whether a game is kept: from the first prompt on.
  bool started() const { return !image_.empty(); }
  // The game as it stands is the first one to go back to; nothing to undo.
  void start(const Engine& engine);
  // The game as it stands followed from the one kept by the typed line:
  // kept as a level (beyond the limit the oldest is given up), and nothing
  // is left to redo.
  void take(const Engine& engine, const std::string& line);
  // Puts the engine back as it was before the last level's line, and
  // gives that line; none when there is nothing to undo.
  std::optional<std::string> undo(Engine& engine);
  // Puts the engine back as it was after the line last undone; none when
  // there is nothing to redo.
  std::optional<std::string> redo(Engine& engine);
  // Keeps no game: the next start begins anew.
  void clear() {
    image_.clear();
    first_ = undoable_ = redoable_ = 0;
  }
  std::size_t undoable() const { return undoable_; }
  std::size_t redoable() const { return redoable_; }
  // The image of the game at the last prompt.
  const std::string& image() const { return image_; }

 private:
  struct Level {
    std::string line;
    // 'D' and runs of (offset, length, bytes), or 'W' and a whole image:
    // the other side of what the image holds.
    std::string change;
  };
  Level& slot(std::size_t i) { return levels_[(first_ + i) % levels_.size()]; }
  void keep_copies(const Engine& engine);
  void changes_in(const Engine& engine, std::string& change);
  // Swaps the level's side with the image's and puts the engine back as
  // the image then holds it.
  void swap_in(Engine& engine, Level& level);

  std::string image_;
  std::string header_;
  // The engine's tables as the image holds them.
  ItemTable items_;
  PersonTable persons_;
  PuzzleTable flags_;
  std::vector<Level> levels_;
  std::size_t first_ = 0;
  std::size_t undoable_ = 0;
  std::size_t redoable_ = 0;
};

}  // namespace kadrune
