/*
 * Plays single commands on an engine whose console is fed from memory, and sorts out how each turn
 * ended. play loads the console and points the observer at the turn's list; while play_turn runs,
 * the engine reads the command from the console and reports rule lines to the observer. A game
 * that ends arrives as a GameOver exception, which is then judged by the console's starved flag
 * and the last action line run. The engine keeps its state from one play to the next, so trying
 * several moves from one state takes a restore before each.
 */
#include "player.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "datafiles/data_catalogue.h"
#include "script/actions.h"
#include "script/script_table.h"
#include "shell/turn_loop.h"

namespace kadrune::solve {

namespace {

// The code that ends the game on this action line, as run_action finds it.
// Empty when the line does not end the game.
std::string_view ending_code(std::string_view stored) {
  PerformedActions performed = performed_actions(stored);
  if (performed.empty() || performed.back().info().flow != ActionFlow::EndsGame) return {};
  return performed.back().info().code;
}

}  // namespace

void Player::TypingConsole::give(const std::string& command) {
  command_ = command;
  keys_ = 0;
  starved_ = false;
}

std::optional<std::string> Player::TypingConsole::read_command(std::size_t max_length) {
  // The command is handed out once; a second request in the same turn finds none and marks the
  // console starved, which ending reports as Stuck.
  if (!command_) {
    starved_ = true;
    return std::nullopt;
  }
  std::string line = command_->substr(0, max_length);
  command_.reset();
  return line;
}

std::optional<std::string> Player::TypingConsole::read_line(std::size_t) {
  starved_ = true;
  return std::nullopt;
}

std::optional<unsigned char> Player::TypingConsole::read_key() {
  ++keys_;
  return '\n';
}

FiredFilter::FiredFilter(std::vector<int> rooms) : rooms_(std::move(rooms)) {
  // table_of_room searches by halves, so the rooms must be ascending, and without repeats each has
  // one table. Rooms 7, 3, 7 become 3, 7, which gives room 7 table 2.
  std::sort(rooms_.begin(), rooms_.end());
  rooms_.erase(std::unique(rooms_.begin(), rooms_.end()), rooms_.end());
  // One row of words more than there are rooms, because table 0 is the general script.
  const std::size_t words = (rooms_.size() + 1) * WORDS;
  bits_ = std::make_unique<std::atomic<std::uint64_t>[]>(words);
  for (std::size_t w = 0; w < words; ++w) bits_[w].store(0, std::memory_order_relaxed);
}

int FiredFilter::table_of_room(int room) const {
  auto at = std::lower_bound(rooms_.begin(), rooms_.end(), room);
  if (at == rooms_.end() || *at != room) return -1;
  return static_cast<int>(at - rooms_.begin()) + 1;
}

void Player::Observer::line_fired(const ScriptTable& table, std::int16_t index) {
  if (fired_ == nullptr) return;
  const std::string* file = nullptr;
  int id = -1;
  if (&table == &engine_.general_script) {
    if (general_ == nullptr) {
      // A set never moves its elements, so the pointers kept in fired lines stay valid as more
      // names are added.
      general_ = &*names_.emplace(catalogue_entry(DataFileKind::GeneralScript).name).first;
    }
    file = general_;
    id = 0;
  } else {
    if (room_name_ == nullptr || room_file_ != engine_.room_file_name) {
      room_file_ = engine_.room_file_name;
      room_name_ = &*names_.emplace(room_file_).first;
      room_table_ = filter_ == nullptr
                        ? -1
                        : filter_->table_of_room(tools::room_of_file_name(room_file_));
    }
    file = room_name_;
    id = room_table_;
  }
  const bool in_bounds = index >= 0 && static_cast<std::size_t>(index) < MAX_SCRIPT_LINES;
  // An index outside the table would reach another table's bits, so such a line skips the filter
  // and is reported with no table.
  if (!in_bounds) id = -1;
  if (filter_ != nullptr && id >= 0 && filter_->counted(id, index)) return;
  fired_->push_back(FiredLine{file, script_line_of(table, index), id, index});
}

Player::Player(tools::WorldFolder& world)
    : world_(world),
      files_(world),
      saves_(std::filesystem::temp_directory_path()),
      engine_(console_, files_, saves_, EngineOptions{world.key(), std::nullopt, 0}),
      observer_(engine_),
      scripts_(files_, world.key()) {
  engine_.rule_observer = &observer_;
}

std::string Player::rule_at(const ScriptTable& table, std::int16_t index) {
  return world_.name_in_folder(script_file_of(engine_, table)) + ":" +
         std::to_string(script_line_of(table, index));
}

// How the turn that just ended the game ended it: by the last action line
// run, when that line ends the game, else waiting for an answer.
End Player::ending(std::string& rule) {
  const ScriptTable* table = observer_.last_table_;
  // Starving comes first: a turn that ran out of answers is Stuck whatever action ran before it. A
  // null table means that no action line ran in this turn, since play clears it.
  if (console_.starved() || table == nullptr) return End::Stuck;
  std::int16_t index = observer_.last_index_;
  std::string_view code = ending_code(table->lines[static_cast<std::size_t>(index)].text());
  if (code.empty()) return End::Stuck;
  rule = rule_at(*table, index);
  return code == "STOP" ? End::Win : End::Death;
}

End Player::play(const std::string& command, Turn& turn) {
  console_.give(command);
  observer_.last_table_ = nullptr;
  observer_.fired_ = &turn.fired;
  // Each turn tells the author all it has to say; the search keeps each
  // note once.
  engine_.forget_warnings();
  End end = End::None;
  try {
    play_turn(engine_);
  } catch (const GameOver&) {
    end = ending(turn.rule);
  }
  // Detached so that lines firing outside play are not written into a finished turn.
  observer_.fired_ = nullptr;
  turn.end = end;
  turn.keys = console_.keys();
  turn.notes = take_notes();
  return end;
}

void Player::restore(const SnapshotFormat& format, std::string_view snapshot) {
  if (Status restored = format.restore(engine_, snapshot, scripts_); !restored) {
    throw std::logic_error("a snapshot of the solver does not restore: " + restored.reason());
  }
}

}  // namespace kadrune::solve
