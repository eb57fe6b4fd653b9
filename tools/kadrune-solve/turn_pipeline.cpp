#include "turn_pipeline.h"

#include <algorithm>
#include <utility>

namespace kadrune::solve {

TurnPipeline::TurnPipeline(const std::vector<std::unique_ptr<Player>>& players,
                           ThreadCrew& crew, Work work)
    : work_(std::move(work)), players_(players), own_(*players.front()), crew_(crew) {}

TurnPipeline::~TurnPipeline() { stop(); }

void TurnPipeline::begin() {
  stopping_ = false;
  try {
    for (std::size_t t = 1; t < players_.size() && t <= crew_.size(); ++t) {
      crew_.start(t - 1, [this, &player = *players_[t]] { serve(player); });
      ++serving_;
    }
  } catch (...) {
    // A thread that cannot be started: those that were are ended first.
    end();
    throw;
  }
}

void TurnPipeline::end() {
  stop();
  // No thread plays now: what was handed in and not taken is let go.
  for (Slot& slot : slots_) keep_spares(slot);
  for (Slot& slot : ready_) keep_spares(slot);
  slots_.clear();
  ready_.clear();
  handed_in_ = 0;
  taken_ = 0;
  next_slot_ = 0;
  next_part_ = 0;
}

void TurnPipeline::keep_spares(Slot& slot) {
  if (!slot.turns.empty()) spare_.push_back(std::move(slot.turns));
  spare_snapshots_.push_back(std::move(slot.snapshot));
}

void TurnPipeline::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  // serve throws nothing: a failure of the work is the slot's.
  for (std::size_t t = 0; t < serving_; ++t) crew_.wait(t);
  serving_ = 0;
}

std::string TurnPipeline::spare_snapshot() {
  if (spare_snapshots_.empty()) return {};
  std::string spare = std::move(spare_snapshots_.back());
  spare_snapshots_.pop_back();
  return spare;
}

void TurnPipeline::hand_in(std::string snapshot, const std::vector<std::uint32_t>* moves) {
  // Made ready before the threads are held up.
  Slot& ready = ready_.emplace_back();
  ready.snapshot = std::move(snapshot);
  ready.moves = moves;
  ready.parts = (moves->size() + PART - 1) / PART;
}

void TurnPipeline::send() {
  if (ready_.empty()) return;
  std::size_t parts = 0;
  std::size_t idle = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Slot& ready : ready_) {
      parts += ready.parts;
      slots_.push_back(std::move(ready));
      ++handed_in_;
    }
    idle = idle_;
  }
  ready_.clear();
  // As many threads woken as there are parts to play.
  if (parts >= idle) {
    work_ready_.notify_all();
  } else {
    for (std::size_t i = 0; i < parts; ++i) work_ready_.notify_one();
  }
}

void TurnPipeline::run(Player& player, Slot& slot, std::size_t part) {
  const std::size_t first = part * PART;
  const std::size_t count = std::min(PART, slot.moves->size() - first);
  try {
    work_(player, slot.snapshot, std::span<const std::uint32_t>(slot.moves->data() + first, count),
          slot.turns.data() + first);
  } catch (...) {
    // Only the thread that plays a part writes its turns; a failure is
    // kept under the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!slot.failure) slot.failure = std::current_exception();
  }
}

bool TurnPipeline::claim(Slot*& slot, std::size_t& part) {
  // States without moves have no parts.
  while (next_slot_ < handed_in_ && next_part_ >= slots_[next_slot_ - taken_].parts) {
    ++next_slot_;
    next_part_ = 0;
  }
  if (next_slot_ >= handed_in_) return false;
  slot = &slots_[next_slot_ - taken_];
  part = next_part_++;
  // Turns of a state taken before, given to a state when its play begins:
  // only the states being played and those not yet taken hold them.
  if (part == 0) {
    if (!spare_.empty()) {
      slot->turns = std::move(spare_.back());
      spare_.pop_back();
    }
    // Never fewer: the turns past the end keep their memory for later.
    if (slot->turns.size() < slot->moves->size()) slot->turns.resize(slot->moves->size());
  }
  return true;
}

void TurnPipeline::serve(Player& player) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Slot* slot = nullptr;
    std::size_t part = 0;
    if (!stopping_ && !claim(slot, part)) {
      ++idle_;
      work_ready_.wait(lock, [&] { return stopping_ || claim(slot, part); });
      --idle_;
    }
    if (stopping_) return;
    lock.unlock();
    run(player, *slot, part);
    lock.lock();
    if (++slot->parts_done == slot->parts && waiting_ && slot == &slots_.front()) {
      slot_done_.notify_one();
    }
  }
}

std::span<Turn> TurnPipeline::take() {
  send();
  std::unique_lock<std::mutex> lock(mutex_);
  if (!taken_turns_.empty()) spare_.push_back(std::move(taken_turns_));
  Slot& first = slots_.front();
  while (first.parts_done < first.parts) {
    Slot* slot = nullptr;
    std::size_t part = 0;
    // A part that no thread has taken up is played here, on the player
    // the threads leave alone, rather than waited for: one of this state,
    // else of the next states, which keeps this thread busy while the
    // others end this state's parts.
    if (claim(slot, part)) {
      lock.unlock();
      run(own_, *slot, part);
      lock.lock();
      ++slot->parts_done;
      continue;
    }
    waiting_ = true;
    slot_done_.wait(lock);
    waiting_ = false;
  }
  taken_turns_ = std::move(first.turns);
  const std::size_t count = first.moves->size();
  std::exception_ptr failure = first.failure;
  spare_snapshots_.push_back(std::move(first.snapshot));
  slots_.pop_front();
  ++taken_;
  if (next_slot_ < taken_) {
    next_slot_ = taken_;
    next_part_ = 0;
  }
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
  return std::span<Turn>(taken_turns_.data(), count);
}

}  // namespace kadrune::solve
