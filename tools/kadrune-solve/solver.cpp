#include "solver.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "datafiles/data_catalogue.h"
#include "datafiles/data_file.h"
#include "engine.h"
#include "novelty.h"
#include "platform/save_files.h"
#include "player.h"
#include "script/actions.h"
#include "script/script_table.h"
#include "script_survey.h"
#include "shell/builtin_commands.h"
#include "shell/turn_loop.h"
#include "world/text_field.h"

namespace kadrune::solve {

namespace {

// What the built-in commands do with a line, as far as the line decides it:
// two lines with the same profile are treated alike by them in every state;
// empty for a line none of them acts on (or leaves to the rules, untried).
std::string builtin_profile(const std::string& line, const std::set<std::string>& items) {
  std::size_t space = line.find(' ');
  std::string name = space == std::string::npos ? std::string() : line.substr(space + 1);
  const bool item = space != std::string::npos && items.count(name) != 0;
  const bool named = item || (space != std::string::npos && name == "ALL");
  std::string profile;
  for (const BuiltinCommandInfo& row : builtin_command_catalogue()) {
    if (row.debug_only || !builtin_words_hold(row, line)) continue;
    if (row.match == BuiltinMatch::ItemNamed && !item) continue;
    if (row.reads_item_name && !row.marks_handled && !named) continue;
    profile += std::string(row.words) + (row.match == BuiltinMatch::WholeLine ? " " + line : "") +
               (row.reads_item_name && named ? " " + name : "") + ";";
  }
  return profile;
}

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
    return static_cast<std::size_t>(fnv1a(key));
  }
};

// A packed key with its hash in front, worked out on the thread that made
// the key: the tables of states find it by those first eight bytes, and
// compare the whole.
std::string hashed(const std::string& packed) {
  const std::uint64_t hash = fnv1a(packed);
  std::string out(sizeof hash, '\0');
  std::memcpy(out.data(), &hash, sizeof hash);
  return out + packed;
}
struct HashedKeyHash {
  std::size_t operator()(const std::string& key) const {
    std::uint64_t hash = 0;
    std::memcpy(&hash, key.data(), std::min(sizeof hash, key.size()));
    return static_cast<std::size_t>(hash);
  }
};

class Search {
 public:
  Search(tools::WorldFolder& world, const Options& options)
      : world_(world), options_(options), jobs_(threads_for(options)) {
    players_.push_back(std::make_unique<Player>(world));
    fired_.emplace(engine(), world);
  }

  Result run() {
    auto started_at = std::chrono::steady_clock::now();
    ScriptSurvey survey = survey_scripts(world_);
    try {
      start_up(engine());
    } catch (const GameOver&) {
      result_.startup_end = "the game ends at start-up";
    } catch (const StartupError& error) {
      result_.startup_end = error.what();
    }
    note(main().take_notes());
    if (!result_.startup_end.empty()) {
      result_.notes = notes_;
      return std::move(result_);
    }
    result_.startup_keys = main().keys();
    for (const std::string& command : options_.from) {
      Turn turn;
      if (main().play(command, turn) != End::None) {
        record(turn);
        result_.startup_end = "the game ends at \"" + command + "\", command " +
                              std::to_string(prefix_.commands.size() + 1) + " of the start given";
        result_.notes = notes_;
        return std::move(result_);
      }
      record(turn);
      prefix_.commands.push_back(command);
      prefix_.keys.push_back(turn.keys);
    }
    result_.started = true;

    MoveList gathered = gather_moves(engine(), survey, options_.move_changes);
    moves_ = std::move(gathered.moves);
    for (std::int16_t i = 0; i < engine().items.item_count; ++i) {
      item_names_.emplace(field_text(engine().items.records[static_cast<std::size_t>(i)].name));
    }
    result_.moves = moves_.size();
    result_.readable = key_fields(survey);
    result_.key = result_.readable;
    if (!options_.exact_time) {
      result_.key.clock = false;
      result_.key.moves = false;
      result_.key.random = false;
      // The timetables are the clock's hands: without the clock, where a
      // person on a timetable is counts only as far as the rules ask.
      for (std::int16_t i = 0; i < engine().persons.person_count; ++i) {
        const PersonRecord& person = engine().persons.records[static_cast<std::size_t>(i)];
        if (person.stop_count <= 0) continue;
        result_.key.person_rooms[static_cast<std::size_t>(i)] =
            survey.persons_at_numbers.count(std::string(field_text(person.name))) != 0;
      }
    }
    std::vector<std::int16_t> rooms;
    for (const auto& room : survey.rooms) rooms.push_back(room.first);
    format_.emplace(rooms, result_.key);
    survey_ = std::move(survey);

    explore();
    analyse();
    if (!result_.won && result_.bounded) {
      explore_novel();
    }
    result_.never_fired = tools::list_never_fired(world_, *fired_);
    result_.notes = gathered.notes + notes_;
    result_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at).count();
    return std::move(result_);
  }

 private:
  KeyFields key_fields(const ScriptSurvey& survey) {
    bool timetables = false;
    bool random_stops = false;
    for (std::int16_t i = 0; i < engine().persons.person_count; ++i) {
      const PersonRecord& person = engine().persons.records[static_cast<std::size_t>(i)];
      if (person.stop_count > 0) timetables = true;
      for (std::int16_t s = 0; s < person.stop_count && s < static_cast<std::int16_t>(MAX_STOPS);
           ++s) {
        if (person.stops[static_cast<std::size_t>(s)].room == RAND_ROOM) random_stops = true;
      }
    }
    KeyFields key;
    key.person_rooms.assign(static_cast<std::size_t>(engine().persons.person_count), true);
    key.clock = survey.tests_time || survey.draws_at_random || timetables;
    key.moves = random_stops;
    key.random = survey.draws_at_random;
    key.insanity = survey.tests_insanity;
    return key;
  }

  // The moves worth trying in a room: one of each group of lines that reach
  // no built-in command and that the room's and the general rules' phrases
  // cannot tell apart.
  const std::vector<std::uint32_t>& moves_in(std::int16_t room) {
    auto known = moves_by_room_.find(room);
    if (known != moves_by_room_.end()) return known->second;
    std::set<std::string> phrases;
    for (const ConditionPhrase& p : survey_.general) phrases.insert(p.phrase);
    auto in_room = survey_.rooms.find(room);
    if (in_room != survey_.rooms.end()) {
      for (const ConditionPhrase& p : in_room->second) phrases.insert(p.phrase);
    }
    std::vector<std::uint32_t> chosen;
    std::set<std::string> classes;
    for (std::uint32_t m = 0; m < moves_.size(); ++m) {
      const std::string& line = moves_[m].normalized;
      std::string signature = builtin_profile(line, item_names_) + "|";
      for (const std::string& phrase : phrases) {
        signature.push_back(line.find(phrase) != std::string::npos ? '1' : '0');
        signature.push_back(line == phrase ? '1' : '0');
      }
      if (classes.insert(signature).second) chosen.push_back(m);
    }
    return moves_by_room_.emplace(room, std::move(chosen)).first->second;
  }

  Player& main() { return *players_.front(); }
  Engine& engine() { return main().engine(); }

  // A note for the author, once however often it is given.
  void note(const std::string& notes) {
    std::size_t at = 0;
    while (at < notes.size()) {
      std::size_t end = notes.find('\n', at);
      end = end == std::string::npos ? notes.size() : end + 1;
      std::string line = notes.substr(at, end - at);
      if (noted_.insert(line).second) notes_ += line;
      at = end;
    }
  }
  // A turn that counts: its fired lines and its notes are kept.
  void record(const Turn& turn) {
    ++result_.turns;
    for (const FiredLine& line : turn.fired) fired_->mark(line.file, line.index);
    if (!turn.notes.empty()) note(turn.notes);
  }

  // The threads the search runs on: as many as asked, else as many as the
  // machine has, at most MAX_JOBS.
  static std::size_t threads_for(const Options& options) {
    constexpr std::size_t MAX_JOBS = 16;
    if (options.jobs > 0) return options.jobs;
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_JOBS);
  }
  std::size_t jobs() const { return jobs_; }
  // How many states are expanded at once: enough to keep every thread busy
  // for a while, few enough that little is played past a stage's end.
  std::size_t batch_size() const { return jobs() * 16; }

  // At least count players, the new ones started up.
  void add_players(std::size_t count) {
    while (players_.size() < count) {
      auto& player = players_.emplace_back(std::make_unique<Player>(world_));
      start_up(player->engine());
      player->take_notes();
    }
  }

  // Runs work(t) on threads t = 0 .. threads - 1, the first on this one;
  // a failure on any is thrown here once all have ended.
  template <typename Work>
  static void on_threads(std::size_t threads, Work work) {
    std::vector<std::exception_ptr> failures(threads);
    auto guarded = [&](std::size_t thread) {
      try {
        work(thread);
      } catch (...) {
        failures[thread] = std::current_exception();
      }
    };
    std::vector<std::thread> running;
    for (std::size_t t = 1; t < threads; ++t) running.emplace_back(guarded, t);
    guarded(0);
    for (std::thread& thread : running) thread.join();
    for (const std::exception_ptr& failure : failures) {
      if (failure) std::rethrow_exception(failure);
    }
  }

  // Every move of its list from each snapshot, on all the threads: the
  // turns of snapshot i are expansions[i], as one thread would have played
  // them.
  std::vector<std::vector<Turn>> expand(
      const std::vector<std::string>& snapshots,
      const std::vector<const std::vector<std::uint32_t>*>& lists) {
    std::vector<std::vector<Turn>> expansions(snapshots.size());
    const std::size_t threads = std::max<std::size_t>(1, std::min(jobs(), snapshots.size()));
    add_players(threads);
    on_threads(threads, [&](std::size_t thread) {
      for (std::size_t i = thread; i < snapshots.size(); i += threads) {
        expansions[i] = players_[thread]->expand(*format_, snapshots[i], *lists[i], moves_);
        // What the search needs of each state after, worked out here too.
        for (Turn& turn : expansions[i]) {
          if (turn.end != End::None) continue;
          turn.points = SnapshotFormat::points(turn.after);
          turn.packed_key = hashed(pack(format_->key(turn.after), base_key_));
          turn.packed_after = pack(turn.after, base_);
          std::string().swap(turn.after);
        }
      }
    });
    return expansions;
  }

  // A node's snapshot and move list, to be expanded; its stored snapshot
  // let go.
  void prepare(std::string& packed, std::vector<std::string>& snapshots,
               std::vector<const std::vector<std::uint32_t>*>& lists) {
    snapshots.push_back(unpack(packed, base_));
    std::string().swap(packed);
    lists.push_back(&moves_in(SnapshotFormat::room(snapshots.back())));
  }

  // The key that a hashed, packed key holds.
  std::string key_of(const std::string& hashed_key) const {
    return unpack(std::string_view(hashed_key).substr(sizeof(std::uint64_t)), base_key_);
  }

  // The node a turn from the node head leads to.
  static Node child(const std::vector<Node>& nodes, std::size_t head, const Turn& turn) {
    Node node;
    node.parent = static_cast<std::uint32_t>(head);
    node.move = turn.move;
    node.depth = static_cast<std::uint16_t>(nodes[head].depth + 1);
    node.keys = static_cast<std::uint16_t>(turn.keys);
    return node;
  }

  void explore() {
    base_ = format_->take(engine());
    base_key_ = format_->key(base_);
    nodes_.push_back(Node{});
    packed_.push_back(pack(base_, base_));
    successors_.emplace_back();
    index_.emplace(hashed(pack(base_key_, base_key_)), 0);
    bool full = false;
    for (std::size_t first = 0; first < nodes_.size() && !full;) {
      // The next nodes in order, expanded at once; taken in order after.
      const std::size_t last = std::min(nodes_.size(), first + batch_size());
      std::vector<std::size_t> heads;
      std::vector<std::string> snapshots;
      std::vector<const std::vector<std::uint32_t>*> lists;
      for (std::size_t head = first; head < last; ++head) {
        if (nodes_[head].depth >= options_.max_depth) continue;
        heads.push_back(head);
        prepare(packed_[head], snapshots, lists);
      }
      std::vector<std::vector<Turn>> expansions = expand(snapshots, lists);
      std::size_t next = 0;
      for (std::size_t head = first; head < last && !full; ++head) {
        if (nodes_[head].depth >= options_.max_depth) {
          result_.bounded = true;
          continue;
        }
        for (Turn& turn : expansions[next++]) {
          record(turn);
          if (turn.end != End::None) {
            EndEdge edge{static_cast<std::uint32_t>(head), turn.move, turn.keys, turn.rule};
            (turn.end == End::Win     ? wins_
             : turn.end == End::Death ? deaths_
                                      : stuck_)
                .push_back(edge);
            continue;
          }
          auto [found, added] = index_.try_emplace(std::move(turn.packed_key), nodes_.size());
          if (added) {
            if (nodes_.size() >= options_.max_states) {
              index_.erase(found);
              result_.bounded = true;
              full = true;
              break;
            }
            const Node& node = nodes_.emplace_back(child(nodes_, head, turn));
            packed_.push_back(std::move(turn.packed_after));
            successors_.emplace_back();
            result_.depth = std::max(result_.depth, static_cast<int>(node.depth));
          }
          successors_[head].push_back(found->second);
        }
        if (!full) {
          nodes_[head].expanded = true;
          ++result_.expanded;
        }
      }
      first = last;
    }
    result_.states = nodes_.size();
  }

  // From the start, stage by stage: a breadth-first search from the
  // stage's state that keeps only the states the novelty test admits, width
  // 1 and then width 2, until a turn wins or a state scores more points
  // than the stage began with; that state begins the next stage.
  void explore_novel() {
    std::string stage = base_;
    Line way;
    while (!result_.won) {
      std::optional<std::string> next;
      for (int width = 1; width <= 2 && !next && !result_.won; ++width) {
        next = explore_novel(width, stage, way);
      }
      if (!next) break;
      stage = std::move(*next);
    }
    if (!result_.won) return;
    result_.found_moves = result_.win.commands.size();
    shorten();
    Line win = prefix_;
    const Line& tail = result_.win;
    win.commands.insert(win.commands.end(), tail.commands.begin(), tail.commands.end());
    win.keys.insert(win.keys.end(), tail.keys.begin(), tail.keys.end());
    result_.win = std::move(win);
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

  // Plays way.moves from its move `from` on, from way.states[from], on the
  // player; keeps what comes before. With must_act, the move `from` has to
  // change the state's world key, or the way is given up at once. The turns
  // played are added to played. True when the way wins.
  bool replay(Player& player, Replay& way, std::size_t from, bool must_act,
              std::vector<Turn>& played) const {
    way.states.resize(from + 1);
    way.keys.resize(from);
    way.won = false;
    player.restore(*format_, way.states[from]);
    for (std::size_t i = from; i < way.moves.size(); ++i) {
      Turn& turn = played.emplace_back();
      End end = player.play(moves_[way.moves[i]].typed, turn);
      way.keys.push_back(turn.keys);
      if (end == End::Win) {
        way.moves.resize(i + 1);
        way.won = true;
        way.points = player.engine().state.points;
        return true;
      }
      if (end != End::None) return false;
      way.states.push_back(format_->take(player.engine()));
      if (must_act && i == from &&
          format_->world_key(way.states[i + 1]) == format_->world_key(way.states[i])) {
        return false;
      }
    }
    return false;
  }

  // A way to try: best's moves changed from the move `from` on.
  struct Trial {
    std::vector<std::uint32_t> moves;
    std::size_t from = 0;
    bool must_act = false;
  };

  // Plays the trials from best's states on all the threads, a batch at a
  // time, and gives the way of the first, in order, that wins and that
  // takes accepts: as if they had been played one after another until one
  // was taken. Only the turns of the trials up to that one count.
  struct Taken {
    std::size_t trial = 0;
    Replay way;
  };
  template <typename Takes>
  std::optional<Taken> first_taken(const Replay& best, const std::vector<Trial>& trials,
                                   Takes takes) {
    const std::size_t batch = 2 * jobs();
    for (std::size_t first = 0; first < trials.size(); first += batch) {
      const std::size_t count = std::min(batch, trials.size() - first);
      std::vector<Replay> ways(count);
      std::vector<std::vector<Turn>> played(count);
      std::vector<char> won(count, 0);
      const std::size_t threads = std::min(jobs(), count);
      add_players(threads);
      on_threads(threads, [&](std::size_t thread) {
        for (std::size_t k = thread; k < count; k += threads) {
          const Trial& trial = trials[first + k];
          Replay& way = ways[k];
          way.moves = trial.moves;
          const auto kept = static_cast<std::ptrdiff_t>(trial.from);
          way.states.assign(best.states.begin(), best.states.begin() + kept + 1);
          way.keys.assign(best.keys.begin(), best.keys.begin() + kept);
          won[k] = replay(*players_[thread], way, trial.from, trial.must_act, played[k]) ? 1 : 0;
        }
      });
      for (std::size_t k = 0; k < count; ++k) {
        for (const Turn& turn : played[k]) record(turn);
        if (won[k] != 0 && takes(ways[k])) return Taken{first + k, std::move(ways[k])};
      }
    }
    return std::nullopt;
  }

  // A way that wins in fewer moves than best with no fewer points.
  static bool shorter(const Replay& way, const Replay& best) {
    return way.moves.size() < best.moves.size() && way.points >= best.points;
  }
  bool take_shorter(Replay& best, const std::vector<Trial>& trials) {
    std::optional<Taken> taken =
        first_taken(best, trials, [&](const Replay& tried) { return shorter(tried, best); });
    if (!taken) return false;
    best = std::move(taken->way);
    return true;
  }

  // Moves from..from+length left out.
  static std::vector<std::uint32_t> without(const std::vector<std::uint32_t>& moves,
                                            std::size_t from, std::size_t length) {
    std::vector<std::uint32_t> rest(moves.begin(),
                                    moves.begin() + static_cast<std::ptrdiff_t>(from));
    rest.insert(rest.end(), moves.begin() + static_cast<std::ptrdiff_t>(from + length),
                moves.end());
    return rest;
  }

  // Leaves out the moves between two states of the same key, the longest
  // such loop first.
  bool cut_loop(Replay& best) {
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
  bool cut_run(Replay& best, std::size_t from = 0) {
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
  bool move_earlier(Replay& best) {
    for (std::size_t j = 1; j + 1 < best.moves.size(); ++j) {
      if (SnapshotFormat::room(best.states[j]) != SnapshotFormat::room(best.states[j + 1]))
        continue;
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

  // Shortens the novelty search's win: every way tried is played again in
  // full from the search's first state, so a way kept wins as the real game
  // plays it, the clock and the random draws included.
  void shorten() {
    Replay best;
    for (const std::string& command : result_.win.commands) best.moves.push_back(move_of(command));
    best.states.push_back(base_);
    wait_ = wait_move();
    std::vector<Turn> played;
    const bool won = replay(main(), best, 0, false, played);
    for (const Turn& turn : played) record(turn);
    if (!won) return;
    while (cut_loop(best) || cut_run(best) || move_earlier(best)) {
    }
    result_.win.commands.clear();
    result_.win.keys = best.keys;
    for (std::uint32_t m : best.moves) result_.win.commands.push_back(moves_[m].typed);
  }

  std::optional<std::uint32_t> wait_move() const {
    for (std::uint32_t m = 0; m < moves_.size(); ++m) {
      if (moves_[m].normalized == "WAIT") return m;
    }
    return std::nullopt;
  }

  std::uint32_t move_of(const std::string& typed) const {
    for (std::uint32_t m = 0; m < moves_.size(); ++m) {
      if (moves_[m].typed == typed) return m;
    }
    throw std::logic_error("a move of the solver's win is not among its moves: " + typed);
  }

  // One width of one stage. The state that scored, and the way to it added
  // to way; none when the stage ran out of states or bounds.
  std::optional<std::string> explore_novel(int width, const std::string& stage, Line& way) {
    NoveltySearch& search = result_.novelty.emplace_back();
    search.width = width;
    Novelty novelty(width, format_->visited_at(), format_->visited_bytes());
    novelty.admit(format_->key(stage));
    const std::int16_t points = SnapshotFormat::points(stage);
    std::vector<Node> nodes(1);
    std::vector<std::string> packed(1, pack(stage, base_));
    std::unordered_set<std::string, HashedKeyHash> met{
        hashed(pack(format_->key(stage), base_key_))};
    std::size_t states = 0;
    const std::size_t turns_before = result_.turns;
    const int depth_before = static_cast<int>(way.commands.size());
    std::optional<std::string> scored;
    auto extend = [&](std::uint32_t node, std::uint32_t move, int keys) {
      Line tail = path(nodes, node);
      tail.commands.push_back(moves_[move].typed);
      tail.keys.push_back(keys);
      way.commands.insert(way.commands.end(), tail.commands.begin(), tail.commands.end());
      way.keys.insert(way.keys.end(), tail.keys.begin(), tail.keys.end());
    };
    bool stopped = false;
    for (std::size_t first = 0; first < nodes.size() && !stopped;) {
      const std::size_t last = std::min(nodes.size(), first + batch_size());
      std::vector<std::string> snapshots;
      std::vector<const std::vector<std::uint32_t>*> lists;
      for (std::size_t head = first; head < last; ++head) {
        if (depth_before + nodes[head].depth >= options_.max_depth) continue;
        prepare(packed[head], snapshots, lists);
      }
      std::vector<std::vector<Turn>> expansions = expand(snapshots, lists);
      std::size_t next = 0;
      for (std::size_t head = first; head < last && !stopped; ++head) {
        if (depth_before + nodes[head].depth >= options_.max_depth) {
          search.bounded = true;
          continue;
        }
        for (Turn& turn : expansions[next++]) {
          record(turn);
          if (turn.end == End::Win) {
            extend(static_cast<std::uint32_t>(head), turn.move, turn.keys);
            result_.won = true;
            result_.win = way;
            result_.from_commands = prefix_.commands.size();
            search.won = true;
            stopped = true;
            break;
          }
          if (turn.end != End::None) continue;
          if (turn.points > points) {
            extend(static_cast<std::uint32_t>(head), turn.move, turn.keys);
            scored = unpack(turn.packed_after, base_);
            stopped = true;
            break;
          }
          // A state met before in this stage has no new atom.
          auto [met_at, fresh] = met.insert(std::move(turn.packed_key));
          if (!fresh || !novelty.admit(key_of(*met_at))) continue;
          if (states >= options_.max_states) {
            search.bounded = true;
            stopped = true;
            break;
          }
          ++states;
          const Node& node = nodes.emplace_back(child(nodes, head, turn));
          packed.push_back(std::move(turn.packed_after));
          search.depth = std::max(search.depth, depth_before + static_cast<int>(node.depth));
        }
      }
      first = last;
    }
    search.states = nodes.size();
    search.turns = result_.turns - turns_before;
    return scored;
  }

  // The way from the start to a node of the exhaustive search.
  Line line_to(std::uint32_t node) const {
    Line line = prefix_;
    Line tail = path(nodes_, node);
    line.commands.insert(line.commands.end(), tail.commands.begin(), tail.commands.end());
    line.keys.insert(line.keys.end(), tail.keys.begin(), tail.keys.end());
    return line;
  }
  // The moves from a search's first state to one of its nodes.
  Line path(const std::vector<Node>& nodes, std::uint32_t node) const {
    Line line;
    for (std::uint32_t n = node; n != 0; n = nodes[n].parent) {
      line.commands.push_back(moves_[nodes[n].move].typed);
      line.keys.push_back(nodes[n].keys);
    }
    std::reverse(line.commands.begin(), line.commands.end());
    std::reverse(line.keys.begin(), line.keys.end());
    return line;
  }
  Line line_through(const EndEdge& edge) const {
    Line line = line_to(edge.node);
    line.commands.push_back(moves_[edge.move].typed);
    line.keys.push_back(edge.keys);
    return line;
  }

  // Marks every state from which one of the given states can be reached.
  std::vector<bool> reaching(const std::vector<std::vector<std::uint32_t>>& predecessors,
                             std::vector<std::uint32_t> from) const {
    std::vector<bool> marked(nodes_.size(), false);
    for (std::uint32_t n : from) marked[n] = true;
    while (!from.empty()) {
      std::uint32_t n = from.back();
      from.pop_back();
      for (std::uint32_t p : predecessors[n]) {
        if (!marked[p]) {
          marked[p] = true;
          from.push_back(p);
        }
      }
    }
    return marked;
  }

  // A dead end is a state from which no win was found, and whose every way
  // on was explored: no unexplored state can be reached from it.
  void analyse() {
    std::vector<std::vector<std::uint32_t>> predecessors(nodes_.size());
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
      for (std::uint32_t s : successors_[n]) predecessors[s].push_back(n);
    }
    std::vector<std::uint32_t> winning;
    for (const EndEdge& edge : wins_) winning.push_back(edge.node);
    std::vector<std::uint32_t> unexplored;
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
      if (!nodes_[n].expanded) unexplored.push_back(n);
    }
    std::vector<bool> winnable = reaching(predecessors, winning);
    std::vector<bool> open = reaching(predecessors, unexplored);
    auto dead = [&](std::uint32_t n) { return !winnable[n] && !open[n]; };

    if (!wins_.empty()) {
      result_.won = true;
      result_.win = line_through(wins_.front());
      result_.from_commands = prefix_.commands.size();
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
  void group_endings(const std::vector<EndEdge>& edges, std::vector<Death>& out, By by) const {
    std::map<std::string, std::size_t> groups;
    for (const EndEdge& edge : edges) {
      auto [at, added] = groups.try_emplace(by(edge), out.size());
      if (added) out.push_back(Death{by(edge), 0, line_through(edge)});
      ++out[at->second].ways;
    }
  }

  tools::WorldFolder& world_;
  Options options_;
  std::size_t jobs_;
  // The first plays start-up, the opening commands and the shortening;
  // all of them expand states.
  std::vector<std::unique_ptr<Player>> players_;
  std::optional<tools::FiredLines> fired_;
  std::string notes_;
  std::set<std::string> noted_;
  Result result_;
  ScriptSurvey survey_;
  std::vector<Move> moves_;
  std::set<std::string> item_names_;
  Line prefix_;
  std::optional<SnapshotFormat> format_;
  std::map<std::int16_t, std::vector<std::uint32_t>> moves_by_room_;

  std::string base_;
  std::string base_key_;
  std::vector<Node> nodes_;
  std::vector<std::string> packed_;
  std::vector<std::vector<std::uint32_t>> successors_;
  std::unordered_map<std::string, std::uint32_t, HashedKeyHash> index_;
  std::vector<EndEdge> wins_;
  std::vector<EndEdge> deaths_;
  std::vector<EndEdge> stuck_;
  std::optional<std::uint32_t> wait_;  // the move WAIT, when it is one
};

}  // namespace

Result solve(tools::WorldFolder& world, const Options& options) {
  return Search(world, options).run();
}

}  // namespace kadrune::solve
