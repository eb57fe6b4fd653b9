// An engine of the solver's own that plays moves from snapshots and tells
// how each turn ended: the search has one for every thread it runs, each
// with its own console, room scripts and rule watcher, so that the threads
// share nothing but the world's folder, which they only read.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine.h"
#include "game_snapshot.h"
#include "moves.h"
#include "platform/save_files.h"
#include "world_folder.h"

namespace kadrune::solve {

enum class End : std::uint8_t { None, Win, Death, Stuck };

// A rule line that fired: the file as the engine names it and the line of
// that file, as the engine tells it (script_line_of).
struct FiredLine {
  std::string file;
  int line = 0;
};

// One move played from a state.
struct Turn {
  std::uint32_t move = 0;
  End end = End::None;
  int keys = 0;         // the pauses it answered
  std::string rule;     // FILE:LINE of the action that ended the game
  std::string after;    // the snapshot after it, when the game goes on
  // Worked out from it by the search's threads, which then let it go: its
  // points, and its key (with its hash in front) and itself packed on the
  // search's first state.
  std::int16_t points = 0;
  std::string packed_key;
  std::string packed_after;
  std::vector<FiredLine> fired;
  std::string notes;    // what the engine told the author
};

class Player {
 public:
  explicit Player(tools::WorldFolder& world);

  Engine& engine() { return engine_; }
  // The console's state for start-up and the opening commands.
  int keys() const { return console_.keys(); }
  std::string take_notes() { return std::exchange(console_.notes_, {}); }

  // Plays one command from the state the engine is in; the turn's fired
  // lines and notes are in turn.
  End play(const std::string& command, Turn& turn);
  // Puts the engine into the snapshot's state.
  void restore(const SnapshotFormat& format, std::string_view snapshot);
  // Every move of moves from the snapshot, in order.
  std::vector<Turn> expand(const SnapshotFormat& format, std::string_view snapshot,
                           const std::vector<std::uint32_t>& moves,
                           const std::vector<Move>& all);

 private:
  // Types the one command of a turn, answers every pause at once, shows
  // nothing and gives no answer to a question: a turn that asks one ends
  // there.
  class TypingConsole : public Console {
   public:
    void give(const std::string& command);
    void write(std::string_view) override {}
    std::optional<std::string> read_command(std::size_t max_length) override;
    std::optional<std::string> read_line(std::size_t) override;
    std::optional<unsigned char> read_key() override;
    void warn(std::string_view message) override { notes_.append(message); }
    int keys() const { return keys_; }
    bool starved() const { return starved_; }

    std::optional<std::string> command_;
    int keys_ = 0;
    bool starved_ = false;
    std::string notes_;
  };
  // Keeps the lines that fire in the turn and the last action line run:
  // the one that ended the game when a turn ends it.
  class Observer : public RuleObserver {
   public:
    explicit Observer(const Engine& engine) : engine_(engine) {}
    void line_fired(const ScriptTable& table, std::int16_t index) override;
    void action_run(const ScriptTable& table, std::int16_t index) override {
      last_table_ = &table;
      last_index_ = index;
    }
    bool watches_every_line() const override { return false; }

    const Engine& engine_;
    std::vector<FiredLine>* fired_ = nullptr;
    const ScriptTable* last_table_ = nullptr;
    std::int16_t last_index_ = 0;
  };

  End ending(std::string& rule);
  std::string rule_at(const ScriptTable& table, std::int16_t index);

  tools::WorldFolder& world_;
  TypingConsole console_;
  DiskSaveFiles saves_;
  Engine engine_;
  Observer observer_;
  RoomScripts scripts_;
};

}  // namespace kadrune::solve
