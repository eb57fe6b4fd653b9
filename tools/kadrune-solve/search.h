// The solver's search: its state graph, the threads that play its turns,
// and its parts, each in a file of its own: the search from the start and
// the novelty search (solver.cpp), the shortening of a win (shorten.cpp),
// and the dead ends (dead_ends.cpp).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game_snapshot.h"
#include "key_set.h"
#include "moves.h"
#include "player.h"
#include "rule_coverage.h"
#include "script_survey.h"
#include "solver.h"
#include "thread_crew.h"
#include "world_folder.h"

namespace kadrune::solve {

class TurnPipeline;

struct Node {
  std::uint32_t parent = 0;
  std::uint32_t move = 0;
  std::uint16_t depth = 0;
  std::uint16_t keys = 0;
  bool expanded = false;
};

struct EndEdge {
  std::uint32_t node = 0;
  std::uint32_t move = 0;
  int keys = 0;
  std::string rule;  // FILE:LINE of the ending action; empty when stuck
};

struct KeyHash {
  std::size_t operator()(const std::string& key) const {
    return static_cast<std::size_t>(key_hash(key));
  }
};

// A packed key with its hash in front, worked out on the thread that made
// the key: the tables of states (key_set.h) find it by those first eight
// bytes, and compare the whole.
inline std::string hashed(const std::string& packed) {
  const std::uint64_t hash = key_hash(packed);
  std::string out(sizeof hash, '\0');
  std::memcpy(out.data(), &hash, sizeof hash);
  return out + packed;
}
// The key packed on base with its hash in front, as hashed makes it, into
// out, whose memory is used again.
inline void pack_hashed(std::string_view key, std::string_view base, std::string& out) {
  std::uint64_t hash = 0;
  out.assign(sizeof hash, '\0');
  pack_onto(key, base, out);
  hash = key_hash(std::string_view(out).substr(sizeof hash));
  std::memcpy(out.data(), &hash, sizeof hash);
}

// A way from the search's first state (base_) played in full: the
// snapshot before each move and the keys each move's pauses took. A way
// wins when its last move wins; one that wins sooner is cut there.
struct Replay {
  std::vector<std::uint32_t> moves;
  std::vector<std::string> states;  // states[i]: before moves[i]
  std::vector<int> keys;
  bool won = false;
  std::int16_t points = 0;  // at the end, when won
};

// A way to try: best's moves changed from the move `from` on.
struct Trial {
  std::vector<std::uint32_t> moves;
  std::size_t from = 0;
  bool must_act = false;
};

class Search {
 public:
  Search(tools::WorldFolder& world, const Options& options);
  Result run();

 private:
  // solver.cpp: the search from the start, the novelty search, the threads.
  KeyFields key_fields(const ScriptSurvey& survey);
  const std::vector<std::uint32_t>& moves_in(std::int16_t room);
  Player& main() { return *players_.front(); }
  Engine& engine() { return main().engine(); }
  void note(const std::string& notes);
  void record(const Turn& turn);
  // True, with the bound noted, when a bound or an interrupt ends the
  // searches; checked where one thread would be between two turns.
  bool out_of_budget();
  bool interrupted() const;
  void show_progress(const char* stage);
  std::size_t state_bytes(const std::string& packed, const std::string& key) const;
  static std::size_t threads_for(const Options& options, std::size_t room_files);
  std::size_t jobs() const { return jobs_; }
  std::size_t batch_size() const { return jobs() * 16; }
  void add_players(std::size_t count);
  // Runs work(t) on threads t = 0 .. threads - 1 (at most jobs()), the
  // first on this one and the others on the crew's; a failure on any is
  // thrown here once all have ended.
  template <typename Work>
  void on_threads(std::size_t threads, Work work) {
    ThreadCrew& helpers = crew();
    std::exception_ptr failure;
    std::size_t started = 0;
    try {
      for (; started + 1 < threads; ++started) {
        helpers.start(started, [&work, t = started + 1] { work(t); });
      }
      work(0);
    } catch (...) {
      failure = std::current_exception();
    }
    for (std::size_t t = 0; t < started; ++t) {
      std::exception_ptr failed = helpers.wait(t);
      if (!failure) failure = failed;
    }
    if (failure) std::rethrow_exception(failure);
  }
  // The threads beside this one, started when first needed: jobs() of
  // them, as many as the threads of turns take.
  ThreadCrew& crew();
  std::vector<std::vector<Turn>> expand(
      const std::vector<std::string>& snapshots,
      const std::vector<const std::vector<std::uint32_t>*>& lists);
  void expand_one(Player& player, const std::string& snapshot, std::span<const std::uint32_t> moves,
                  Turn* turns) const;
  // The threads of a search that takes its states' turns one state after
  // another: explore and explore_novel.
  TurnPipeline& pipeline();
  void hand_in(TurnPipeline& threads, const std::string& packed);
  void prepare(std::string& packed, std::vector<std::string>& snapshots,
               std::vector<const std::vector<std::uint32_t>*>& lists);
  // The key that a hashed, packed key holds, into key.
  void key_of(const std::string& hashed_key, std::string& key) const;
  static Node child(const std::vector<Node>& nodes, std::size_t head, const Turn& turn);
  // Adds the state a turn from head led to, or finds it; the edge is added.
  // None when the state is new and the bounds hold no more.
  std::optional<std::uint32_t> add_state(std::size_t head, const Turn& turn, bool may_add);
  void add_end(std::size_t head, const Turn& turn);
  void explore();
  void explore_novel();
  std::optional<std::string> explore_novel(int width, const std::string& stage, Line& way);
  Line line_to(std::uint32_t node) const;
  Line path(const std::vector<Node>& nodes, std::uint32_t node) const;
  Line line_through(const EndEdge& edge) const;

  // shorten.cpp
  bool replay(Player& player, Replay& way, std::size_t from, bool must_act,
              std::vector<Turn>& played) const;
  bool try_trial(Player& player, const Replay& best, const Trial& trial, Replay& way,
                 std::vector<Turn>& played) const;
  bool play_way(Player& player, Replay& way, const std::string& start, std::size_t from,
                bool must_act, std::vector<Turn>& played, bool keep) const;
  struct Taken {
    std::size_t trial = 0;
    Replay way;
  };
  template <typename Takes>
  std::optional<Taken> first_taken(const Replay& best, const std::vector<Trial>& trials,
                                   Takes takes);
  static bool shorter(const Replay& way, const Replay& best);
  bool take_shorter(Replay& best, const std::vector<Trial>& trials);
  static std::vector<std::uint32_t> without(const std::vector<std::uint32_t>& moves,
                                            std::size_t from, std::size_t length);
  bool cut_loop(Replay& best);
  bool cut_run(Replay& best, std::size_t from = 0);
  bool move_earlier(Replay& best);
  void shorten();
  std::optional<std::uint32_t> wait_move() const;
  std::uint32_t move_of(const std::string& typed) const;

  // dead_ends.cpp
  std::vector<bool> reaching(std::vector<std::uint32_t> from) const;
  void analyse();
  template <typename By>
  void group_endings(const std::vector<EndEdge>& edges, std::vector<Death>& out, By by) const;
  void add_win_way();
  void decide_near_states();
  void mark_winnable(std::uint32_t node);
  void explore_from(std::uint32_t node);

  tools::WorldFolder& world_;
  Options options_;
  std::size_t jobs_;
  // Declared before the players, which read it.
  FiredFilter fired_filter_;
  // The first plays start-up, the opening commands and the shortening;
  // all of them expand states.
  std::vector<std::unique_ptr<Player>> players_;
  // Declared after the players, which its threads play on: it ends them
  // before the players go.
  std::unique_ptr<ThreadCrew> crew_;
  // Of every search that takes its states' turns in order; declared after
  // the crew, whose threads it ends before the crew goes.
  std::unique_ptr<TurnPipeline> pipeline_;
  std::optional<tools::FiredLines> fired_;
  struct FiredHash {
    std::size_t operator()(const std::pair<const std::string*, int>& fired) const {
      return std::hash<const void*>()(fired.first) ^ (static_cast<std::size_t>(fired.second) << 1);
    }
  };
  std::unordered_set<std::pair<const std::string*, int>, FiredHash> marked_;
  std::string notes_;
  std::set<std::string> noted_;
  Result result_;
  ScriptSurvey survey_;
  std::vector<Move> moves_;
  std::set<std::string> item_names_;
  Line prefix_;
  std::optional<SnapshotFormat> format_;
  std::map<std::int16_t, std::vector<std::uint32_t>> moves_by_room_;
  std::chrono::steady_clock::time_point started_at_;

  std::string base_;
  std::string base_key_;
  std::vector<Node> nodes_;
  std::vector<std::string> packed_;
  std::vector<std::vector<std::uint32_t>> successors_;
  std::vector<std::vector<std::uint32_t>> predecessors_;
  // Of each state, the head whose edge to it was added last.
  static constexpr std::uint32_t NO_NODE = UINT32_MAX;
  std::vector<std::uint32_t> last_edge_from_;
  // The keys of the states, each numbered as its node.
  KeySet index_;
  std::vector<EndEdge> wins_;
  std::vector<EndEdge> deaths_;
  std::vector<EndEdge> stuck_;
  std::optional<std::uint32_t> wait_;  // the move WAIT, when it is one
  std::size_t bytes_ = 0;              // of the stored states, as counted
  std::size_t novelty_bytes_ = 0;      // of the novelty stage's tables
  // The win's way played from the start: the moves and the states before
  // each, the first being base_.
  Replay win_way_;
  // Of the states, those known to lead to a win, and those proven dead.
  std::vector<char> winnable_;
  std::vector<char> dead_;
  std::size_t near_states_ = 0;          // the states of the search from the start
  std::vector<std::size_t> probe_mark_;  // the last search from a state that met each
};

}  // namespace kadrune::solve
