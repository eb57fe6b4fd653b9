// The dead ends: which states of the search lead to no win, proven.
//
// Once a win is known, its way is added to the state graph, and the states
// of the search from the start are decided in order, shallowest first.
// First the cheap test, for all of them: the win's remaining moves played
// from the state, from a point of the win in the same room; a way that
// wins, or that meets a state known to win, makes the state winnable.
// Then, for each state still undecided, a search of its own over every
// state it can reach, bounded by Options::probe_states new states: one that
// meets a winnable state makes it winnable; one that runs out of states
// without a win proves every state it met a dead end.
#include <algorithm>
#include <atomic>
#include <map>

#include "search.h"

namespace kadrune::solve {

namespace {

// The points of the win's way to play from, for a state in room `room` at
// depth `depth`: those in the same room, the nearest first, at most two.
std::vector<std::size_t> replay_points(const std::vector<std::int16_t>& win_rooms,
                                       std::int16_t room, std::size_t depth) {
  constexpr std::size_t POINTS = 2;
  std::vector<std::size_t> points;
  for (std::size_t j = 0; j < win_rooms.size(); ++j) {
    if (win_rooms[j] == room) points.push_back(j);
  }
  std::stable_sort(points.begin(), points.end(), [&](std::size_t a, std::size_t b) {
    auto distance = [&](std::size_t j) { return j > depth ? j - depth : depth - j; };
    return distance(a) < distance(b);
  });
  if (points.size() > POINTS) points.resize(POINTS);
  return points;
}

}  // namespace

// Marks every state from which one of the given states can be reached.
std::vector<bool> Search::reaching(std::vector<std::uint32_t> from) const {
  std::vector<bool> marked(nodes_.size(), false);
  for (std::uint32_t n : from) marked[n] = true;
  while (!from.empty()) {
    std::uint32_t n = from.back();
    from.pop_back();
    for (std::uint32_t p : predecessors_[n]) {
      if (!marked[p]) {
        marked[p] = true;
        from.push_back(p);
      }
    }
  }
  return marked;
}

// The node and every node that can reach it are winnable.
void Search::mark_winnable(std::uint32_t node) {
  std::vector<std::uint32_t> stack{node};
  winnable_[node] = 1;
  while (!stack.empty()) {
    std::uint32_t n = stack.back();
    stack.pop_back();
    for (std::uint32_t p : predecessors_[n]) {
      if (winnable_[p] == 0) {
        winnable_[p] = 1;
        stack.push_back(p);
      }
    }
  }
}

// The win's way, played from the start, becomes part of the graph: each of
// its states a node, each move an edge, its last move a win.
void Search::add_win_way() {
  if (win_way_.moves.empty()) {
    Line tail = result_.win;
    tail.commands.erase(tail.commands.begin(),
                        tail.commands.begin() + static_cast<std::ptrdiff_t>(result_.from_commands));
    for (const std::string& command : tail.commands) win_way_.moves.push_back(move_of(command));
    win_way_.states.assign(1, base_);
    std::vector<Turn> played;
    const bool won = replay(main(), win_way_, 0, false, played);
    for (const Turn& turn : played) record(turn);
    if (!won) {
      win_way_ = Replay();
      return;
    }
  }
  std::uint32_t at = 0;
  for (std::size_t j = 1; j < win_way_.states.size(); ++j) {
    Turn turn;
    turn.move = win_way_.moves[j - 1];
    turn.keys = win_way_.keys[j - 1];
    turn.packed_key = hashed(pack(format_->key(win_way_.states[j]), base_key_));
    turn.packed_after = pack(win_way_.states[j], base_);
    at = *add_state(at, turn, true);
  }
  wins_.push_back(EndEdge{at, win_way_.moves.back(), win_way_.keys.back(), ""});
}

void Search::decide_near_states() {
  // A search that explored every state has decided them all.
  if (!result_.won || !result_.bounded || out_of_budget()) return;
  add_win_way();
  if (win_way_.moves.empty()) return;
  for (const EndEdge& edge : wins_) mark_winnable(edge.node);
  std::vector<std::uint32_t> candidates;
  for (std::uint32_t n = 0; n < near_states_; ++n) candidates.push_back(n);

  // The cheap test, on all the threads, judged against what was known
  // before it began, so that its outcome is the same on any number.
  const std::vector<char> known_winnable = winnable_;
  std::vector<std::int16_t> win_rooms;
  for (std::size_t j = 0; j < win_way_.moves.size(); ++j) {
    win_rooms.push_back(SnapshotFormat::room(win_way_.states[j]));
  }
  const std::size_t batch = 4 * jobs();
  for (std::size_t first = 0; first < candidates.size() && !out_of_budget(); first += batch) {
    show_progress("deciding the states near the start");
    std::vector<std::uint32_t> undecided;
    for (std::size_t k = first; k < std::min(candidates.size(), first + batch); ++k) {
      if (winnable_[candidates[k]] == 0 && dead_[candidates[k]] == 0) {
        undecided.push_back(candidates[k]);
      }
    }
    const std::size_t count = undecided.size();
    std::vector<std::vector<Turn>> played(count);
    std::vector<char> won(count, 0);
    const std::size_t threads = std::max<std::size_t>(1, std::min(jobs(), count));
    add_players(threads);
    // Each thread takes up the next state as it is free.
    std::atomic<std::size_t> next{0};
    on_threads(threads, [&](std::size_t thread) {
      Player& player = *players_[thread];
      for (std::size_t k = next++; k < count; k = next++) {
        const std::uint32_t node = undecided[k];
        const std::string snapshot = unpack(packed_[node], base_);
        for (std::size_t from :
             replay_points(win_rooms, SnapshotFormat::room(snapshot), nodes_[node].depth)) {
          player.restore(*format_, snapshot);
          for (std::size_t i = from; i < win_way_.moves.size() && won[k] == 0; ++i) {
            Turn& turn = played[k].emplace_back();
            const End end = player.play(moves_[win_way_.moves[i]].typed, turn);
            if (end == End::Win) won[k] = 1;
            if (end != End::None) break;
            const std::string key =
                hashed(pack(format_->key(format_->take(player.engine())), base_key_));
            const std::optional<std::size_t> found = index_.find(key);
            if (found && known_winnable[*found] != 0) won[k] = 1;
          }
          if (won[k] != 0) break;
        }
      }
    });
    for (std::size_t k = 0; k < count; ++k) {
      // As if played one after another: one decided by those before it is
      // not played at all.
      if (winnable_[undecided[k]] != 0 || dead_[undecided[k]] != 0) continue;
      for (const Turn& turn : played[k]) {
        if (out_of_budget()) break;
        record(turn);
      }
      if (out_of_budget()) break;
      if (won[k] != 0) mark_winnable(undecided[k]);
    }
  }

  // A search of its own for each state still undecided, in order.
  for (std::uint32_t node : candidates) {
    if (out_of_budget()) break;
    if (winnable_[node] == 0 && dead_[node] == 0) explore_from(node);
  }
}

// Every state reachable from start, explored until one is known to win, the
// bound of new states is met, or none is left: then all are dead ends.
void Search::explore_from(std::uint32_t start) {
  ++result_.probes;
  const std::size_t probe = result_.probes;
  if (probe_mark_.size() < nodes_.size()) probe_mark_.resize(nodes_.size(), 0);
  std::vector<std::uint32_t> queue{start};
  probe_mark_[start] = probe;
  std::size_t added = 0;
  bool winnable = false;
  bool complete = true;
  std::size_t q = 0;
  while (q < queue.size() && !winnable && complete) {
    if (out_of_budget()) {
      complete = false;
      break;
    }
    show_progress("searching for the win from a state");
    // The next states of the queue not yet explored, expanded at once;
    // taken in order after.
    std::vector<std::uint32_t> heads;
    std::vector<std::string> snapshots;
    std::vector<const std::vector<std::uint32_t>*> lists;
    for (std::size_t i = q; i < queue.size() && heads.size() < batch_size(); ++i) {
      const std::uint32_t n = queue[i];
      if (nodes_[n].expanded || winnable_[n] != 0 || dead_[n] != 0) continue;
      if (nodes_[n].depth >= options_.max_depth) continue;
      heads.push_back(n);
      prepare(packed_[n], snapshots, lists);
    }
    std::vector<std::vector<Turn>> expansions = expand(snapshots, lists);
    std::size_t next = 0;
    for (; q < queue.size(); ++q) {
      const std::uint32_t n = queue[q];
      if (winnable_[n] != 0) {
        winnable = true;
        break;
      }
      if (dead_[n] != 0) continue;
      if (!nodes_[n].expanded) {
        if (nodes_[n].depth >= options_.max_depth) {
          complete = false;
          break;
        }
        if (next == heads.size()) break;  // past this batch
        for (Turn& turn : expansions[next]) {
          if (out_of_budget()) {
            complete = false;
            break;
          }
          record(turn);
          if (turn.end != End::None) {
            add_end(n, turn);
            if (turn.end == End::Win) winnable = true;
            continue;
          }
          const std::size_t before = nodes_.size();
          if (!add_state(n, turn, added < options_.probe_states)) {
            complete = false;
            break;
          }
          if (nodes_.size() > before) {
            ++added;
            probe_mark_.push_back(0);
          }
        }
        ++next;
        if (!complete) break;
        nodes_[n].expanded = true;
        if (winnable) {
          mark_winnable(n);
          break;
        }
      }
      for (std::uint32_t s : successors_[n]) {
        if (probe_mark_[s] == probe) continue;
        probe_mark_[s] = probe;
        queue.push_back(s);
      }
    }
  }
  if (winnable) {
    mark_winnable(queue[q]);
  } else if (complete && q == queue.size()) {
    for (std::uint32_t n : queue) dead_[n] = 1;
  }
}

// A dead end is a state from which no win was found, and whose every way
// on was explored: no unexplored state can be reached from it.
void Search::analyse() {
  std::vector<std::uint32_t> winning;
  for (const EndEdge& edge : wins_) winning.push_back(edge.node);
  for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
    if (winnable_[n] != 0) winning.push_back(n);
  }
  std::vector<std::uint32_t> unexplored;
  for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
    if (!nodes_[n].expanded) unexplored.push_back(n);
    result_.expanded += nodes_[n].expanded ? 1 : 0;
  }
  std::vector<bool> winnable = reaching(winning);
  std::vector<bool> open = reaching(unexplored);
  auto dead = [&](std::uint32_t n) { return !winnable[n] && !open[n]; };
  result_.states = nodes_.size();
  result_.near_states = near_states_;
  for (std::uint32_t n = 0; n < near_states_; ++n) {
    result_.decided += winnable[n] || dead(n) ? 1 : 0;
  }
  std::map<std::string, std::size_t> by_command;
  for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
    if (!dead(n) || (n != 0 && dead(nodes_[n].parent))) continue;
    std::string command = n == 0 ? std::string() : moves_[nodes_[n].move].typed;
    auto [at, added] = by_command.try_emplace(command, result_.dead_ends.size());
    if (added) result_.dead_ends.push_back(DeadEnd{command, 0, line_to(n)});
    ++result_.dead_ends[at->second].ways;
  }
  group_endings(deaths_, result_.deaths, [](const EndEdge& e) { return e.rule; });
  group_endings(stuck_, result_.stuck, [this](const EndEdge& e) { return moves_[e.move].typed; });
}

template <typename By>
void Search::group_endings(const std::vector<EndEdge>& edges, std::vector<Death>& out,
                           By by) const {
  std::map<std::string, std::size_t> groups;
  for (const EndEdge& edge : edges) {
    auto [at, added] = groups.try_emplace(by(edge), out.size());
    if (added) out.push_back(Death{by(edge), 0, line_through(edge)});
    ++out[at->second].ways;
  }
}

}  // namespace kadrune::solve
