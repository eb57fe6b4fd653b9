// The threads that play the search's turns while the search takes them:
// the search hands in states to expand in the order it will take them, the
// threads expand them as they come, each on a player of its own, and the
// search takes the expansions back in that order; while the one it needs
// next is being played it plays the parts that no thread has taken up, of
// that state or of the next ones.
// A state's moves are shared out in parts. With one player the calling
// thread expands each state as it takes it.
// The turns of a state taken are played into again for a state handed in
// later, so that a thread seldom allocates, and never frees what another
// allocated: the threads' allocations would otherwise wait for each other.
// A state handed in but never taken is expanded for nothing; the search
// never counts its turns, so the result is the same on any number of
// threads.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "player.h"
#include "thread_crew.h"

namespace kadrune::solve {

class TurnPipeline {
 public:
  // The moves from the snapshot, as Player::expand plays them, with what
  // the search needs of each turn worked out, into turns (one a move).
  using Work = std::function<void(Player&, const std::string& snapshot,
                                  std::span<const std::uint32_t> moves, Turn* turns)>;

  // With one player, the calling thread plays on it; else, from begin to
  // end, a thread of the crew serves each player but the first, and the
  // calling thread takes their turns, playing on the first while it waits.
  // The crew has a thread for each of those players.
  TurnPipeline(const std::vector<std::unique_ptr<Player>>& players, ThreadCrew& crew, Work work);
  ~TurnPipeline();
  TurnPipeline(const TurnPipeline&) = delete;
  TurnPipeline& operator=(const TurnPipeline&) = delete;

  // A search from begin to end: one pipeline serves every search of a
  // run, so that the turns and snapshots keep their memory from one to the
  // next. The crew's threads are the pipeline's till end; end drops the
  // states handed in and not taken.
  void begin();
  void end();
  // begin and end around a scope.
  class Session {
   public:
    explicit Session(TurnPipeline& pipeline) : pipeline_(pipeline) { pipeline_.begin(); }
    ~Session() { pipeline_.end(); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    TurnPipeline* operator->() { return &pipeline_; }
    TurnPipeline& operator*() { return pipeline_; }

   private:
    TurnPipeline& pipeline_;
  };

  // A string for the snapshot of a state to hand in, the memory of one
  // taken before.
  std::string spare_snapshot();
  // The state is handed to the threads at the next take, with the others
  // handed in till then: the threads are held up and woken once for all.
  void hand_in(std::string snapshot, const std::vector<std::uint32_t>* moves);
  // The expansion of the first state handed in and not yet taken, one
  // turn a move, valid until the next take; a failure of its work is
  // thrown here.
  std::span<Turn> take();

 private:
  // A state's moves are played in parts, each by whichever thread is
  // free: a search whose next states are few still keeps every thread
  // busy.
  static constexpr std::size_t PART = 12;
  struct Slot {
    std::string snapshot;
    const std::vector<std::uint32_t>* moves = nullptr;
    // At least one a move; more when they were a state's with more moves.
    std::vector<Turn> turns;
    std::exception_ptr failure;
    std::size_t parts = 0;
    std::size_t parts_done = 0;
  };
  // Hands the states handed in since the last take to the threads.
  void send();
  // Plays part `part` of the slot; called without the lock.
  void run(Player& player, Slot& slot, std::size_t part);
  void serve(Player& player);
  // Ends the threads, once each has played the part it plays.
  void stop();
  // Gives the turns and snapshot of a state dropped to the spares.
  void keep_spares(Slot& slot);
  // The next part no thread has taken up, under the lock; false when none.
  bool claim(Slot*& slot, std::size_t& part);

  Work work_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable slot_done_;
  // slots_[i] is the state handed in as number taken_ + i; references to
  // them stay valid while others are added and the first taken.
  std::deque<Slot> slots_;
  std::size_t handed_in_ = 0;
  std::size_t taken_ = 0;
  // The first part that no thread has taken up: of state next_slot_.
  std::size_t next_slot_ = 0;
  std::size_t next_part_ = 0;
  bool stopping_ = false;
  std::size_t idle_ = 0;        // threads waiting for a part
  bool waiting_ = false;        // the calling thread waits for the first state
  // The turns of the state taken last: the calling thread's alone.
  std::vector<Turn> taken_turns_;
  // The turns of states taken before that no state has taken up since,
  // under the lock; the snapshots, the calling thread's alone.
  std::vector<std::vector<Turn>> spare_;
  std::vector<std::string> spare_snapshots_;
  std::vector<Slot> ready_;  // handed in, not yet sent
  const std::vector<std::unique_ptr<Player>>& players_;
  Player& own_;
  ThreadCrew& crew_;
  std::size_t serving_ = 0;  // the crew's threads that serve players, 0 .. serving_ - 1
};

}  // namespace kadrune::solve
