// kadrune-solve: plays a world in process, from the start, by breadth-first
// search over the states of the game between two turns, and reports the
// shortest win, the dead ends, the deaths and the rule lines that no
// explored turn fired.
//
// A state is a snapshot of the game (game_snapshot.h); two states are the
// same when their keys are, the key leaving out what no rule can tell apart
// (KeyFields). The clock, the move counter and the random accumulator are
// left out too, and where a person on a timetable is beyond whether it is
// with the player (unless a condition asks for it in a numbered room): that
// loses nothing when no condition tests the time, no action draws at random
// and no person has a timetable, and otherwise can lose a win that needs a
// state at a later time than the one found first. With exact_time they are
// kept wherever the world reads them. In every state the solver tries the
// moves of moves.h, all of them but one of each group that the built-in
// commands and the room's and the general rules' phrases cannot tell apart.
//
// The turns are played on several threads, each with an engine of its own
// (player.h): the states of a search are expanded in batches, and their
// turns taken in the order one thread would have played them, so that the
// result does not depend on the number of threads. A win of the novelty
// search is shortened by playing shorter ways in full (shorten.cpp).
//
// Once a win is known, the states near the start are decided one by one,
// shallowest first (dead_ends.cpp): a state from which a way wins is
// winnable; a state whose every reachable state was explored without a win
// is a proven dead end; the others stay undecided.
//
// Every bound is a count (states, turns played, bytes of the stored states,
// moves deep), so that the result is the same on any number of threads.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game_snapshot.h"
#include "moves.h"
#include "rule_coverage.h"
#include "world_folder.h"

namespace kadrune::solve {

// The stored states' bytes that no state takes less of: the node, its
// entry in the table of states and its two strings.
inline constexpr std::size_t MIN_STATE_BYTES = 128;

// What the search is doing, for a line of progress.
struct Progress {
  const char* stage = "";
  std::size_t states = 0;
  std::size_t turns = 0;
  std::size_t bytes = 0;
};

struct Options {
  // The states of the search from the start (and of each novelty stage).
  std::size_t max_states = 10000;
  int max_depth = 80;
  // The turns played in all, by every search and the shortening.
  std::size_t max_turns = 2000000;
  // The bytes the stored states and the novelty tables may take.
  std::size_t max_memory = std::size_t{512} << 20;
  // The new states each search for the win from a state near the start may
  // add.
  std::size_t probe_states = 2000;
  // Keep the clock, the move counter and the random accumulator in the key
  // wherever the world can read them. Without it they are left out.
  bool exact_time = false;
  MoveChanges move_changes;
  // The threads that play the turns; 0 for as many as the machine has, up
  // to 16. The result is the same for any number.
  std::size_t jobs = 0;
  // Played first: the search starts from the state they lead to, and every
  // way it reports begins with them.
  std::vector<std::string> from;
  // Set (by a signal handler) to end the search early; it then reports
  // what it found.
  const std::atomic<bool>* interrupt = nullptr;
  // Called between two batches of turns, on the calling thread.
  std::function<void(const Progress&)> progress;
};

// What ended the searches before their end, the first that did: the
// bound of turns, the bound of memory, or an interrupt.
enum class Stop : std::uint8_t { None, Turns, Memory, Interrupted };

// A way to play from the start: the commands, and for each the number of
// keys its pauses ([More]) waited for.
struct Line {
  std::vector<std::string> commands;
  std::vector<int> keys;
};

struct DeadEnd {
  std::string command;  // the command that made the game unwinnable
  std::size_t ways = 0;  // the states it led into that way
  Line shortest;         // the first of them found, command included
};

struct Death {
  std::string rule;  // FILE:LINE of the action that ended the game
  std::size_t ways = 0;
  Line shortest;
};

// A search that keeps only the states that make some atom (width 1) or
// some pair of atoms (width 2) true for the first time (novelty.h): run
// from the start when the exhaustive search found no win within its
// bounds. Its win, when it finds one, need not be the shortest.
struct NoveltySearch {
  int width = 0;
  bool won = false;
  bool bounded = false;  // a bound stopped it
  std::size_t states = 0;  // kept
  std::size_t turns = 0;
  int depth = 0;
};

struct Result {
  bool started = false;     // start-up did not end the game
  std::string startup_end;  // why it did, when it did
  Options bounds;           // the bounds of the run (no callbacks)
  bool won = false;
  Line win;
  // The length of the novelty search's win as found, before it was shortened.
  std::size_t found_moves = 0;
  int startup_keys = 0;  // pauses of the opening, before the first command
  std::size_t from_commands = 0;  // of the win, those given by Options::from
  std::vector<DeadEnd> dead_ends;
  std::vector<Death> deaths;
  // Turns that ended waiting for an answer the solver does not give (the
  // alternate disk for a missing room file), grouped like deaths by command.
  std::vector<Death> stuck;
  tools::NeverFired never_fired;
  KeyFields key;
  // What the world can read: the clock, the moves, the random accumulator.
  KeyFields readable;
  std::size_t moves = 0;        // gathered
  std::size_t states = 0;       // distinct states found
  std::size_t expanded = 0;     // of them, every move tried
  std::size_t turns = 0;        // turns played
  int depth = 0;                // the deepest state found
  bool bounded = false;         // a bound stopped the search before it ran out of states
  Stop stopped = Stop::None;    // what ended every search early
  bool states_bounded = false;  // the search from the start met --max-states
  bool depth_bounded = false;   // it met --max-depth
  // Of the states of the search from the start: those whose fate is known
  // (winnable or a dead end) and all of them.
  std::size_t decided = 0;
  std::size_t near_states = 0;
  std::size_t probes = 0;       // searches for the win from a state
  // The novelty searches run after the exhaustive one, in order; when the
  // last of them won, the win is theirs.
  std::vector<NoveltySearch> novelty;
  double seconds = 0;
  std::string notes;            // for the author: moves left out, the engine's notes
};

Result solve(tools::WorldFolder& world, const Options& options);

}  // namespace kadrune::solve
