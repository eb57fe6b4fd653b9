// An engine of the solver's own that plays moves from snapshots and tells
// how each turn ended: the search has one for every thread it runs, each
// with its own console, room scripts and rule watcher, so that the threads
// share nothing but the world's folder, which they only read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/data_catalogue.h"
#include "engine.h"
#include "game_snapshot.h"
#include "moves.h"
#include "platform/save_files.h"
#include "steady_world.h"
#include "world_folder.h"

namespace kadrune::solve {

enum class End : std::uint8_t { None, Win, Death, Stuck };

// A rule line that fired: the file as the engine names it and the line of
// that file, as the engine tells it (script_line_of). The name is the
// player's, kept as long as the player.
struct FiredLine {
  const std::string* file = nullptr;
  int line = 0;
  int table = -1;          // its table's id in the FiredFilter; -1 for none
  std::int16_t index = 0;  // in the table
};

// The rule lines the search has counted as fired, by table and index, for
// the players to leave out of the turns they play: read by every thread
// while the search's thread sets them, so that a player may report a line
// that was counted a moment before, but never leaves one out that was not.
class FiredFilter {
 public:
  // The numbers of the world's rooms that have a file.
  explicit FiredFilter(std::vector<int> rooms);
  // 0 for the general script, else the room's place among the rooms plus
  // one; -1 for a room not among them.
  int table_of_room(int room) const;
  bool counted(int table, std::int16_t index) const {
    return (bits_[word(table, index)].load(std::memory_order_relaxed) & mask(index)) != 0;
  }
  // Only the search's thread counts lines.
  void count(int table, std::int16_t index) {
    std::atomic<std::uint64_t>& bits = bits_[word(table, index)];
    bits.store(bits.load(std::memory_order_relaxed) | mask(index), std::memory_order_relaxed);
  }

 private:
  static constexpr std::size_t WORDS = (MAX_SCRIPT_LINES + 63) / 64;
  static std::size_t word(int table, std::int16_t index) {
    return static_cast<std::size_t>(table) * WORDS + static_cast<std::size_t>(index) / 64;
  }
  static std::uint64_t mask(std::int16_t index) {
    return std::uint64_t{1} << (static_cast<std::size_t>(index) % 64);
  }
  std::vector<int> rooms_;  // ascending
  std::unique_ptr<std::atomic<std::uint64_t>[]> bits_;
};

// One move played from a state. The search plays its turns into turns it
// played before, so that their strings and lists keep their memory.
struct Turn {
  std::uint32_t move = 0;
  End end = End::None;
  int keys = 0;         // the pauses it answered
  std::string rule;     // FILE:LINE of the action that ended the game
  // Worked out by the search's threads from the snapshot after it, when the
  // game goes on: its points, and its key (with its hash in front) and
  // itself packed on the search's first state.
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
  // The lines the turns leave out; none before this is called.
  void leave_out(const FiredFilter& filter) { observer_.filter_ = &filter; }

  // Plays one command from the state the engine is in; the turn's fired
  // lines and notes are in turn.
  End play(const std::string& command, Turn& turn);
  // Puts the engine into the snapshot's state.
  void restore(const SnapshotFormat& format, std::string_view snapshot);
  // Every move of moves from the snapshot, in order, into turns (one a
  // move), each turn emptied first. After a move that the game goes on
  // from, after(turn, snapshot) is called with the snapshot after it, which
  // is the player's own and taken again by the next move.
  template <typename After>
  void expand(const SnapshotFormat& format, std::string_view snapshot,
              std::span<const std::uint32_t> moves, const std::vector<Move>& all, Turn* turns,
              After after) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      restore(format, snapshot);
      Turn& turn = turns[i];
      turn.move = moves[i];
      turn.rule.clear();
      turn.fired.clear();
      if (play(all[moves[i]].typed, turn) != End::None) continue;
      format.take(engine_, after_);
      after(turn, std::string_view(after_));
    }
  }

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
    // The names of the files that fired, each once.
    std::set<std::string, std::less<>> names_;
    const std::string* general_ = nullptr;
    const FiredFilter* filter_ = nullptr;
    // The room file that fired last: its name, kept name and table id.
    std::string room_file_;
    const std::string* room_name_ = nullptr;
    int room_table_ = -1;
    const ScriptTable* last_table_ = nullptr;
    std::int16_t last_index_ = 0;
  };

  End ending(std::string& rule);
  std::string rule_at(const ScriptTable& table, std::int16_t index);

  tools::WorldFolder& world_;
  // What the engine and the room scripts read the world's files through.
  SteadyWorld files_;
  TypingConsole console_;
  DiskSaveFiles saves_;
  Engine engine_;
  Observer observer_;
  RoomScripts scripts_;
  std::string after_;  // the snapshot after the move expand played last
};

}  // namespace kadrune::solve
