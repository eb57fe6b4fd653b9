// The heap bytes kadrune-solve's search keeps for each state it stores:
// the search from the start is run on one thread, and between its batches
// the bytes the heap holds (mallinfo2) are taken with the number of states;
// the figure is the slope between the first sample past 1,000 states and
// the last, so that the engines, the moves and the tables set up before
// the search do not count.
//
//     kadrune_solver_memory [WORLD] [STATES]
//
// WORLD defaults to the sample game of the build, STATES to 10,000.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "solver.h"
#include "world_folder.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : KADRUNE_SCHOOL_WORLD;
  const std::size_t states = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 10000;
  auto world = kadrune::tools::WorldFolder::read(folder, kadrune::ScrambleKey());
  if (!world.ok()) {
    std::fprintf(stderr, "kadrune_solver_memory: cannot read %s\n", folder.c_str());
    return 2;
  }
  kadrune::solve::Options options;
  options.jobs = 1;
  options.max_states = states;
  // Only the search from the start is measured: a bound of turns just
  // past it ends the run soon after.
  std::size_t first_states = 0;
  std::size_t first_heap = 0;
  std::size_t last_states = 0;
  std::size_t last_heap = 0;
  std::size_t last_counted = 0;
  options.progress = [&](const kadrune::solve::Progress& now) {
    if (std::string(now.stage) != "from the start") return;
    const std::size_t heap = mallinfo2().uordblks;
    if (first_states == 0 && now.states >= 1000) {
      first_states = now.states;
      first_heap = heap;
    }
    last_states = now.states;
    last_heap = heap;
    last_counted = now.bytes;
  };
  options.max_turns = 600000;
  kadrune::solve::solve(**world, options);
  if (last_states <= first_states) {
    std::fprintf(stderr, "kadrune_solver_memory: the search stored too few states\n");
    return 1;
  }
  const double per_state = static_cast<double>(last_heap - first_heap) /
                           static_cast<double>(last_states - first_states);
  std::printf("%zu states: %.0f heap bytes a state (%zu to %zu states), %.0f counted\n",
              last_states, per_state, first_states, last_states,
              static_cast<double>(last_counted) / static_cast<double>(last_states));
  return 0;
}
