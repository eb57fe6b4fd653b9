// The shortening of the novelty search's win: every way tried is played
// again in full from the search's first state, so a way kept wins as the
// real game plays it, the clock and the random draws included.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "search.h"

namespace kadrune::solve {

// Plays way.moves from its move `from` on, from way.states[from], on the
// player; keeps what comes before. With must_act, the move `from` has to
// change the state's world key, or the way is given up at once. The turns
// played are added to played. True when the way wins.
bool Search::replay(Player& player, Replay& way, std::size_t from, bool must_act,
                    std::vector<Turn>& played) const {
  way.states.resize(from + 1);
  way.keys.resize(from);
  const std::string start = way.states[from];
  return play_way(player, way, start, from, must_act, played, true);
}

// Plays the trial as replay would, from best's state before its move
// `from`, without keeping the states after: way gets its moves up to the
// win and its points. True when it wins.
bool Search::try_trial(Player& player, const Replay& best, const Trial& trial, Replay& way,
                       std::vector<Turn>& played) const {
  way.moves = trial.moves;
  return play_way(player, way, best.states[trial.from], trial.from, trial.must_act, played, false);
}

// The moves of way from `from` on, from the state start: way's moves are
// cut at the win, and with keep its states and keys grow a move at a time.
bool Search::play_way(Player& player, Replay& way, const std::string& start, std::size_t from,
                      bool must_act, std::vector<Turn>& played, bool keep) const {
  way.won = false;
  player.restore(*format_, start);
  thread_local std::string after;
  for (std::size_t i = from; i < way.moves.size(); ++i) {
    Turn& turn = played.emplace_back();
    End end = player.play(moves_[way.moves[i]].typed, turn);
    if (keep) way.keys.push_back(turn.keys);
    if (end == End::Win) {
      way.moves.resize(i + 1);
      way.won = true;
      way.points = player.engine().state.points;
      return true;
    }
    if (end != End::None) return false;
    if (keep) {
      way.states.push_back(format_->take(player.engine()));
    } else if (must_act && i == from) {
      format_->take(player.engine(), after);
    }
    if (must_act && i == from &&
        format_->world_key(keep ? way.states.back() : after) == format_->world_key(start)) {
      return false;
    }
  }
  return false;
}

// Plays the trials from best's states on all the threads and gives the
// way of the first, in order, that wins and that takes accepts: as if they
// had been played one after another until one was taken. The threads play
// the trials a little ahead of the one the search takes next, each taking
// up the next as it is free; only the turns of the trials up to the one
// taken count, and none past a bound.
template <typename Takes>
std::optional<Search::Taken> Search::first_taken(const Replay& best,
                                                 const std::vector<Trial>& trials, Takes takes) {
  if (out_of_budget()) return std::nullopt;
  struct Played {
    std::vector<Turn> turns;
    Replay way;  // its moves up to the win, and its points; no states
    bool won = false;
    bool ready = false;
    std::exception_ptr failure;
  };
  std::vector<Played> played(trials.size());
  auto play = [&](Player& player, std::size_t k) {
    Played& out = played[k];
    try {
      out.won = try_trial(player, best, trials[k], out.way, out.turns);
    } catch (...) {
      out.failure = std::current_exception();
    }
  };
  // A thread for every few trials: waking a thread costs more than a
  // trial that ends at its first move, as most of those that move a
  // command earlier do.
  constexpr std::size_t TRIALS_A_THREAD = 8;
  const std::size_t helpers = std::min(jobs() == 1 ? 0 : jobs(), trials.size() / TRIALS_A_THREAD);
  // Far enough ahead that a long trial does not hold up the others: a
  // trial past the one taken is never counted, and only those already
  // begun are played to their end.
  const std::size_t ahead = 8 * jobs();
  add_players(helpers + 1);
  std::mutex mutex;
  std::condition_variable room;   // for a trial more: told the threads
  std::condition_variable ready;  // of the trial taken next: told the search
  std::size_t next = 0;           // the first trial that no thread has taken up
  std::size_t taking = 0;         // the trial the search takes next
  bool ending = false;
  auto serve = [&](Player& player) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      room.wait(lock, [&] { return ending || (next < trials.size() && next < taking + ahead); });
      if (ending) return;
      const std::size_t k = next++;
      lock.unlock();
      play(player, k);
      lock.lock();
      played[k].ready = true;
      if (k == taking) ready.notify_one();
    }
  };
  std::optional<Taken> taken;
  std::exception_ptr failure;
  auto take_in_order = [&] {
    for (std::size_t k = 0; k < trials.size(); ++k) {
      if (k % ahead == 0) show_progress("shortening the win");
      if (helpers == 0) {
        play(main(), k);
      } else {
        std::unique_lock<std::mutex> lock(mutex);
        ready.wait(lock, [&] { return played[k].ready; });
      }
      Played& trial = played[k];
      if (trial.failure) {
        failure = trial.failure;
        return;
      }
      for (const Turn& turn : trial.turns) {
        if (out_of_budget()) return;
        record(turn);
      }
      if (trial.won && takes(trial.way)) {
        // Played again in full for its states, on this thread's player,
        // which the others leave alone: its turns were counted.
        Replay way;
        way.moves = trials[k].moves;
        const auto kept = static_cast<std::ptrdiff_t>(trials[k].from);
        way.states.assign(best.states.begin(), best.states.begin() + kept + 1);
        way.keys.assign(best.keys.begin(), best.keys.begin() + kept);
        std::vector<Turn> again;
        replay(main(), way, trials[k].from, trials[k].must_act, again);
        taken = Taken{k, std::move(way)};
        return;
      }
      trial = Played{};
      std::lock_guard<std::mutex> lock(mutex);
      taking = k + 1;
      room.notify_one();
    }
  };
  on_threads(helpers + 1, [&](std::size_t t) {
    if (t > 0) {
      serve(*players_[t]);
      return;
    }
    // The threads end however the taking ends.
    struct Ender {
      std::mutex& mutex;
      std::condition_variable& room;
      bool& ending;
      ~Ender() {
        {
          std::lock_guard<std::mutex> lock(mutex);
          ending = true;
        }
        room.notify_all();
      }
    } end{mutex, room, ending};
    take_in_order();
  });
  if (failure) std::rethrow_exception(failure);
  return taken;
}

// A way that wins in fewer moves than best with no fewer points.
bool Search::shorter(const Replay& way, const Replay& best) {
  return way.moves.size() < best.moves.size() && way.points >= best.points;
}

bool Search::take_shorter(Replay& best, const std::vector<Trial>& trials) {
  std::optional<Taken> taken =
      first_taken(best, trials, [&](const Replay& tried) { return shorter(tried, best); });
  if (!taken) return false;
  best = std::move(taken->way);
  return true;
}

// Moves from..from+length left out.
std::vector<std::uint32_t> Search::without(const std::vector<std::uint32_t>& moves,
                                           std::size_t from, std::size_t length) {
  std::vector<std::uint32_t> rest(moves.begin(), moves.begin() + static_cast<std::ptrdiff_t>(from));
  rest.insert(rest.end(), moves.begin() + static_cast<std::ptrdiff_t>(from + length), moves.end());
  return rest;
}

// Leaves out the moves between two states of the same key, the longest
// such loop first.
bool Search::cut_loop(Replay& best) {
  std::unordered_map<std::string, std::size_t, KeyHash> first;
  std::vector<std::pair<std::size_t, std::size_t>> loops;
  for (std::size_t i = 0; i < best.states.size(); ++i) {
    auto [at, added] = first.try_emplace(format_->key(best.states[i]), i);
    if (!added) loops.emplace_back(at->second, i);
  }
  std::stable_sort(loops.begin(), loops.end(), [](const auto& a, const auto& b) {
    return a.second - a.first > b.second - b.first;
  });
  std::vector<Trial> trials;
  trials.reserve(loops.size());
  for (auto [from, to] : loops) trials.push_back({without(best.moves, from, to - from), from});
  return take_shorter(best, trials);
}

// Leaves out a run of up to MAX_CUT moves, from the end backwards; where
// leaving out two or more brings the player somewhere too soon, a WAIT
// in their place (five ticks of the clock in one move) may not.
bool Search::cut_run(Replay& best, std::size_t from) {
  constexpr std::size_t MAX_CUT = 6;
  std::vector<Trial> trials;
  for (std::size_t at = best.moves.size(); at-- > from;) {
    for (std::size_t length = 1; length <= MAX_CUT && at + length < best.moves.size(); ++length) {
      std::vector<std::uint32_t> cut = without(best.moves, at, length);
      trials.push_back({cut, at});
      if (length < 2 || !wait_) continue;
      cut.insert(cut.begin() + static_cast<std::ptrdiff_t>(at), *wait_);
      trials.push_back({std::move(cut), at});
    }
  }
  return take_shorter(best, trials);
}

// Plays a move that does not change the room earlier, where it first
// acts, and then leaves out what that makes needless.
bool Search::move_earlier(Replay& best) {
  for (std::size_t j = 1; j + 1 < best.moves.size(); ++j) {
    if (SnapshotFormat::room(best.states[j]) != SnapshotFormat::room(best.states[j + 1])) continue;
    std::vector<Trial> trials;
    for (std::size_t i = 0; i < j; ++i) {
      std::vector<std::uint32_t> moved = without(best.moves, j, 1);
      moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(i), best.moves[j]);
      trials.push_back({std::move(moved), i, true});
    }
    // Only where it first acts and the way still wins.
    std::optional<Taken> taken = first_taken(best, trials, [](const Replay&) { return true; });
    if (!taken) continue;
    Replay& way = taken->way;
    if (shorter(way, best)) {
      best = std::move(way);
      return true;
    }
    if (way.moves.size() > best.moves.size() || way.points < best.points) continue;
    if (cut_loop(way) || cut_run(way, trials[taken->trial].from)) {
      best = std::move(way);
      return true;
    }
  }
  return false;
}

void Search::shorten() {
  Replay best;
  for (const std::string& command : result_.win.commands) best.moves.push_back(move_of(command));
  best.states.push_back(base_);
  wait_ = wait_move();
  std::vector<Turn> played;
  const bool won = replay(main(), best, 0, false, played);
  for (const Turn& turn : played) record(turn);
  if (!won) return;
  while (!out_of_budget() && (cut_loop(best) || cut_run(best) || move_earlier(best))) {
  }
  result_.win.commands.clear();
  result_.win.keys = best.keys;
  for (std::uint32_t m : best.moves) result_.win.commands.push_back(moves_[m].typed);
  win_way_ = std::move(best);
}

std::optional<std::uint32_t> Search::wait_move() const {
  for (std::uint32_t m = 0; m < moves_.size(); ++m) {
    if (moves_[m].normalized == "WAIT") return m;
  }
  return std::nullopt;
}

std::uint32_t Search::move_of(const std::string& typed) const {
  for (std::uint32_t m = 0; m < moves_.size(); ++m) {
    if (moves_[m].typed == typed) return m;
  }
  throw std::logic_error("a move of the solver's win is not among its moves: " + typed);
}

}  // namespace kadrune::solve
