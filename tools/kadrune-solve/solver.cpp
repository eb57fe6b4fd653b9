#include <algorithm>
#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "datafiles/data_catalogue.h"
#include "engine.h"
#include "key_set.h"
#include "novelty.h"
#include "turn_pipeline.h"
#include "script/script_table.h"
#include "search.h"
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

// The bytes a room's script takes in each engine that has played in the
// room, and the share of the memory bound all engines' scripts may take:
// a world of many large rooms is played on fewer threads.
constexpr std::size_t ROOM_SCRIPT_BYTES = sizeof(ScriptTable);
constexpr std::size_t ROOM_SCRIPTS_SHARE = std::size_t{768} << 20;

std::vector<int> rooms_of(const tools::WorldFolder& world) {
  std::vector<int> rooms;
  for (const tools::WorldFile& file : world.files()) {
    if (tools::room_of_file_name(file.name) >= 0) rooms.push_back(tools::room_of_file_name(file.name));
  }
  return rooms;
}

std::size_t room_files_of(const tools::WorldFolder& world) {
  std::size_t count = 0;
  for (const tools::WorldFile& file : world.files()) {
    if (tools::room_of_file_name(file.name) >= 0) ++count;
  }
  return count;
}

}  // namespace

Search::Search(tools::WorldFolder& world, const Options& options)
    : world_(world),
      options_(options),
      jobs_(threads_for(options, room_files_of(world))),
      fired_filter_(rooms_of(world)) {
  players_.push_back(std::make_unique<Player>(world));
  players_.front()->leave_out(fired_filter_);
  fired_.emplace(engine(), world);
  result_.bounds = options;
  result_.bounds.progress = nullptr;
  result_.bounds.interrupt = nullptr;
}

Result Search::run() {
  started_at_ = std::chrono::steady_clock::now();
  ScriptSurvey survey = survey_scripts(world_);
  try {
    start_up(engine());
  } catch (const GameOver&) {
    // Start-up asks for nothing but the alternate disk, when the first
    // room's file cannot be opened; the solver has no disk to give.
    const std::string first = room_file_name_for(engine().state.room);
    result_.startup_end =
        world_.find(first) == nullptr
            ? "the game waits at start-up for the alternate disk: the first room's file " +
                  first + " cannot be opened"
            : "the game ends at start-up";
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
  format_.emplace(result_.key);
  survey_ = std::move(survey);

  explore();
  // The win of the search from the start, when it found one, is the
  // shortest; without one, a search that ran out of states before a bound
  // stopped it proved that there is none.
  if (wins_.empty() && result_.bounded && !out_of_budget()) explore_novel();
  if (!wins_.empty()) {
    result_.won = true;
    result_.win = line_through(wins_.front());
    result_.from_commands = prefix_.commands.size();
  }
  decide_near_states();
  analyse();
  result_.never_fired = tools::list_never_fired(world_, *fired_);
  result_.notes = gathered.notes + notes_;
  result_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_at_).count();
  return std::move(result_);
}

KeyFields Search::key_fields(const ScriptSurvey& survey) {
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
const std::vector<std::uint32_t>& Search::moves_in(std::int16_t room) {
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

// A note for the author, once however often it is given.
void Search::note(const std::string& notes) {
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
void Search::record(const Turn& turn) {
  ++result_.turns;
  // Each player's line once: most turns fire lines that fired before.
  for (const FiredLine& line : turn.fired) {
    if (line.table >= 0) fired_filter_.count(line.table, line.index);
    if (marked_.emplace(line.file, line.line).second) fired_->mark(*line.file, line.line);
  }
  if (!turn.notes.empty()) note(turn.notes);
}

bool Search::interrupted() const {
  return options_.interrupt != nullptr && options_.interrupt->load(std::memory_order_relaxed);
}

bool Search::out_of_budget() {
  if (result_.stopped != Stop::None) return true;
  if (result_.turns >= options_.max_turns) {
    result_.stopped = Stop::Turns;
  } else if (bytes_ + novelty_bytes_ >= options_.max_memory) {
    result_.stopped = Stop::Memory;
  } else if (interrupted()) {
    result_.stopped = Stop::Interrupted;
  }
  if (result_.stopped != Stop::None) result_.bounded = true;
  return result_.stopped != Stop::None;
}

void Search::show_progress(const char* stage) {
  if (!options_.progress) return;
  options_.progress(Progress{stage, nodes_.size(), result_.turns, bytes_ + novelty_bytes_});
}

// What a stored state is counted at: its node, its packed snapshot and
// key, its entry in the table of states and its edges, allowing for the
// heap's own words.
std::size_t Search::state_bytes(const std::string& packed, const std::string& key) const {
  constexpr std::size_t HEAP_WORDS = 16;
  constexpr std::size_t TABLE_ENTRY = 64;
  return sizeof(Node) + 4 * sizeof(std::string) + 2 * sizeof(std::vector<std::uint32_t>) +
         packed.size() + key.size() + 2 * HEAP_WORDS + TABLE_ENTRY;
}

// The threads the search runs on: as many as asked, else as many as the
// machine has, at most MAX_JOBS; fewer when the scripts of every room in
// every thread's engine would take more than their share of the memory.
std::size_t Search::threads_for(const Options& options, std::size_t room_files) {
  constexpr std::size_t MAX_JOBS = 16;
  std::size_t jobs = options.jobs > 0
                         ? options.jobs
                         : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_JOBS);
  const std::size_t per_engine = std::max<std::size_t>(1, room_files) * ROOM_SCRIPT_BYTES;
  return std::clamp<std::size_t>(ROOM_SCRIPTS_SHARE / per_engine, 1, jobs);
}

// At least count players, the new ones started up, each on a thread of
// its own.
void Search::add_players(std::size_t count) {
  const std::size_t first = players_.size();
  if (count <= first) return;
  while (players_.size() < count) {
    players_.emplace_back(std::make_unique<Player>(world_))->leave_out(fired_filter_);
  }
  // The first player's start-up told the author all there is to tell.
  on_threads(count - first, [&](std::size_t t) {
    Player& player = *players_[first + t];
    start_up(player.engine());
    player.take_notes();
  });
}

// Every move of its list from each snapshot, on all the threads: the
// turns of snapshot i are expansions[i], as one thread would have played
// them.
std::vector<std::vector<Turn>> Search::expand(
    const std::vector<std::string>& snapshots,
    const std::vector<const std::vector<std::uint32_t>*>& lists) {
  std::vector<std::vector<Turn>> expansions(snapshots.size());
  // A thread is started for four states or more: for fewer, starting it
  // costs more than it saves.
  constexpr std::size_t PER_THREAD = 4;
  const std::size_t threads =
      std::clamp<std::size_t>((snapshots.size() + PER_THREAD - 1) / PER_THREAD, 1, jobs());
  add_players(threads);
  // Each thread takes up the next state as it is free: states of many
  // moves and of few are shared out evenly.
  std::atomic<std::size_t> next{0};
  on_threads(threads, [&](std::size_t thread) {
    for (std::size_t i = next++; i < snapshots.size(); i = next++) {
      expansions[i].resize(lists[i]->size());
      expand_one(*players_[thread], snapshots[i], *lists[i], expansions[i].data());
    }
  });
  return expansions;
}

void Search::expand_one(Player& player, const std::string& snapshot,
                        std::span<const std::uint32_t> moves, Turn* turns) const {
  // What the search needs of each state after, worked out here too, in
  // the turn's own strings: a turn allocates nothing once its strings have
  // grown to the size of a state.
  thread_local std::string key;
  player.expand(*format_, snapshot, moves, moves_, turns,
                [&](Turn& turn, std::string_view after) {
                  turn.points = SnapshotFormat::points(after);
                  format_->key(after, key);
                  pack_hashed(key, base_key_, turn.packed_key);
                  turn.packed_after.clear();
                  pack_onto(after, base_, turn.packed_after);
                });
}

ThreadCrew& Search::crew() {
  if (!crew_) crew_ = std::make_unique<ThreadCrew>(jobs() == 1 ? 0 : jobs());
  return *crew_;
}

TurnPipeline& Search::pipeline() {
  if (!pipeline_) {
    add_players(jobs() == 1 ? 1 : jobs() + 1);
    pipeline_ = std::make_unique<TurnPipeline>(
        players_, crew(), [this](Player& player, const std::string& snapshot,
                                 std::span<const std::uint32_t> moves,
                                 Turn* turns) { expand_one(player, snapshot, moves, turns); });
  }
  return *pipeline_;
}

// A node's snapshot and move list, to be expanded.
void Search::prepare(std::string& packed, std::vector<std::string>& snapshots,
                     std::vector<const std::vector<std::uint32_t>*>& lists) {
  snapshots.push_back(unpack(packed, base_));
  lists.push_back(&moves_in(SnapshotFormat::room(snapshots.back())));
}

// A node's snapshot and move list, handed to the threads.
void Search::hand_in(TurnPipeline& threads, const std::string& packed) {
  std::string snapshot = threads.spare_snapshot();
  unpack(packed, base_, snapshot);
  const std::vector<std::uint32_t>& moves = moves_in(SnapshotFormat::room(snapshot));
  threads.hand_in(std::move(snapshot), &moves);
}

// The key that a hashed, packed key holds.
void Search::key_of(const std::string& hashed_key, std::string& key) const {
  unpack(std::string_view(hashed_key).substr(sizeof(std::uint64_t)), base_key_, key);
}

// The node a turn from the node head leads to.
Node Search::child(const std::vector<Node>& nodes, std::size_t head, const Turn& turn) {
  Node node;
  node.parent = static_cast<std::uint32_t>(head);
  node.move = turn.move;
  node.depth = static_cast<std::uint16_t>(std::min<int>(nodes[head].depth + 1, UINT16_MAX));
  node.keys = static_cast<std::uint16_t>(turn.keys);
  return node;
}

std::optional<std::uint32_t> Search::add_state(std::size_t head, const Turn& turn, bool may_add) {
  const std::optional<std::size_t> found = index_.find(turn.packed_key);
  std::uint32_t id = 0;
  if (found) {
    id = static_cast<std::uint32_t>(*found);
  } else {
    if (!may_add) return std::nullopt;
    id = static_cast<std::uint32_t>(nodes_.size());
    bytes_ += state_bytes(turn.packed_after, turn.packed_key);
    // Copied, the state to the size it is: the turn's strings are played
    // into again, and may have grown for a longer state.
    index_.insert(turn.packed_key);
    const Node& node = nodes_.emplace_back(child(nodes_, head, turn));
    packed_.push_back(turn.packed_after);
    successors_.emplace_back();
    predecessors_.emplace_back();
    last_edge_from_.push_back(NO_NODE);
    winnable_.push_back(0);
    dead_.push_back(0);
    result_.depth = std::max(result_.depth, static_cast<int>(node.depth));
  }
  // An edge is kept once, and none from a state to itself: neither tells
  // what reaches what. The turns of a head are taken one after another, so
  // a mark of the head on the state finds an edge added before.
  if (id != head && last_edge_from_[id] != head) {
    last_edge_from_[id] = static_cast<std::uint32_t>(head);
    successors_[head].push_back(id);
    predecessors_[id].push_back(static_cast<std::uint32_t>(head));
    bytes_ += 2 * sizeof(std::uint32_t);
  }
  return id;
}

// A turn that ended the game, kept by how it ended.
void Search::add_end(std::size_t head, const Turn& turn) {
  EndEdge edge{static_cast<std::uint32_t>(head), turn.move, turn.keys, turn.rule};
  (turn.end == End::Win ? wins_ : turn.end == End::Death ? deaths_ : stuck_).push_back(edge);
}

void Search::explore() {
  base_ = format_->take(engine());
  base_key_ = format_->key(base_);
  nodes_.push_back(Node{});
  packed_.push_back(pack(base_, base_));
  successors_.emplace_back();
  predecessors_.emplace_back();
  last_edge_from_.push_back(NO_NODE);
  winnable_.push_back(0);
  dead_.push_back(0);
  const std::string start_key = hashed(pack(base_key_, base_key_));
  bytes_ += state_bytes(packed_.back(), start_key);
  index_.insert(start_key);
  // The heads in order, the next ones handed to the threads ahead of them.
  auto expanded_here = [&](std::size_t head) { return nodes_[head].depth < options_.max_depth; };
  TurnPipeline::Session threads(pipeline());
  std::size_t handed = 0;
  bool full = false;
  for (std::size_t head = 0; head < nodes_.size() && !full; ++head) {
    if (head % batch_size() == 0) {
      if (out_of_budget()) break;
      show_progress("from the start");
    }
    // Far ahead: the states from the start are many, and a thread that
    // waits for this one costs more than a state expanded for nothing.
    for (; handed < nodes_.size() && handed < head + 4 * batch_size(); ++handed) {
      if (expanded_here(handed)) hand_in(*threads, packed_[handed]);
    }
    if (!expanded_here(head)) {
      result_.bounded = true;
      result_.depth_bounded = true;
      continue;
    }
    std::span<Turn> turns = threads->take();
    for (Turn& turn : turns) {
      if (out_of_budget()) {
        full = true;
        break;
      }
      record(turn);
      if (turn.end != End::None) {
        add_end(head, turn);
        continue;
      }
      if (!add_state(head, turn, nodes_.size() < options_.max_states)) {
        result_.bounded = true;
        result_.states_bounded = true;
        full = true;
        break;
      }
    }
    if (!full) nodes_[head].expanded = true;
  }
  near_states_ = nodes_.size();
}

// From the start, stage by stage: a breadth-first search from the
// stage's state that keeps only the states the novelty test admits, width
// 1 and then width 2, until a turn wins or a state scores more points
// than the stage began with; that state begins the next stage.
void Search::explore_novel() {
  std::string stage = base_;
  Line way;
  while (!result_.won) {
    std::optional<std::string> next;
    for (int width = 1; width <= 2 && !next && !result_.won && !out_of_budget(); ++width) {
      next = explore_novel(width, stage, way);
    }
    if (!next) break;
    stage = std::move(*next);
  }
  novelty_bytes_ = 0;
  if (!result_.won) return;
  result_.found_moves = result_.win.commands.size();
  shorten();
  Line win = prefix_;
  const Line& tail = result_.win;
  win.commands.insert(win.commands.end(), tail.commands.begin(), tail.commands.end());
  win.keys.insert(win.keys.end(), tail.keys.begin(), tail.keys.end());
  result_.win = std::move(win);
}

// One width of one stage. The state that scored, and the way to it added
// to way; none when the stage ran out of states or bounds.
std::optional<std::string> Search::explore_novel(int width, const std::string& stage, Line& way) {
  NoveltySearch& search = result_.novelty.emplace_back();
  search.width = width;
  Novelty novelty(width, format_->visited_at(), format_->visited_bytes());
  novelty.admit(format_->key(stage));
  const std::int16_t points = SnapshotFormat::points(stage);
  std::vector<Node> nodes(1);
  std::vector<std::string> packed(1, pack(stage, base_));
  KeySet met;
  met.insert(hashed(pack(format_->key(stage), base_key_)));
  std::size_t stage_bytes = 0;
  std::size_t states = 0;
  const std::size_t turns_before = result_.turns;
  const int depth_before = static_cast<int>(way.commands.size());
  std::optional<std::string> scored;
  std::string key;  // of the state met last
  auto extend = [&](std::uint32_t node, std::uint32_t move, int keys) {
    Line tail = path(nodes, node);
    tail.commands.push_back(moves_[move].typed);
    tail.keys.push_back(keys);
    way.commands.insert(way.commands.end(), tail.commands.begin(), tail.commands.end());
    way.keys.insert(way.keys.end(), tail.keys.begin(), tail.keys.end());
  };
  auto expanded_here = [&](std::size_t head) {
    return depth_before + nodes[head].depth < options_.max_depth;
  };
  TurnPipeline::Session threads(pipeline());
  std::size_t handed = 0;
  bool stopped = false;
  for (std::size_t head = 0; head < nodes.size() && !stopped; ++head) {
    if (head % batch_size() == 0) {
      if (out_of_budget()) {
        search.bounded = true;
        break;
      }
      show_progress("novelty search");
    }
    for (; handed < nodes.size() && handed < head + 2 * batch_size(); ++handed) {
      if (!expanded_here(handed)) continue;
      hand_in(*threads, packed[handed]);
      std::string().swap(packed[handed]);
    }
    if (!expanded_here(head)) {
      search.bounded = true;
      continue;
    }
    std::span<Turn> turns = threads->take();
    for (Turn& turn : turns) {
      novelty_bytes_ = stage_bytes + novelty.bytes();
      if (out_of_budget()) {
        search.bounded = true;
        stopped = true;
        break;
      }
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
      stage_bytes += turn.packed_key.size() + 64;
      if (!met.insert(turn.packed_key)) continue;
      key_of(turn.packed_key, key);
      if (!novelty.admit(key)) continue;
      if (states >= options_.max_states) {
        search.bounded = true;
        stopped = true;
        break;
      }
      ++states;
      stage_bytes += turn.packed_after.size() + sizeof(Node) + 64;
      const Node& node = nodes.emplace_back(child(nodes, head, turn));
      packed.push_back(turn.packed_after);
      search.depth = std::max(search.depth, depth_before + static_cast<int>(node.depth));
    }
  }
  search.states = nodes.size();
  search.turns = result_.turns - turns_before;
  return scored;
}

// The way from the start to a node of the exhaustive search.
Line Search::line_to(std::uint32_t node) const {
  Line line = prefix_;
  Line tail = path(nodes_, node);
  line.commands.insert(line.commands.end(), tail.commands.begin(), tail.commands.end());
  line.keys.insert(line.keys.end(), tail.keys.begin(), tail.keys.end());
  return line;
}

// The moves from a search's first state to one of its nodes.
Line Search::path(const std::vector<Node>& nodes, std::uint32_t node) const {
  Line line;
  for (std::uint32_t n = node; n != 0; n = nodes[n].parent) {
    line.commands.push_back(moves_[nodes[n].move].typed);
    line.keys.push_back(nodes[n].keys);
  }
  std::reverse(line.commands.begin(), line.commands.end());
  std::reverse(line.keys.begin(), line.keys.end());
  return line;
}

Line Search::line_through(const EndEdge& edge) const {
  Line line = line_to(edge.node);
  line.commands.push_back(moves_[edge.move].typed);
  line.keys.push_back(edge.keys);
  return line;
}

Result solve(tools::WorldFolder& world, const Options& options) {
  return Search(world, options).run();
}

}  // namespace kadrune::solve
