/*
 * Keeps threads waiting for work, each guarded by a mutex and condition variable of its own. start
 * stores the work and sets busy; serve runs it with the mutex released, then clears busy; wait
 * sleeps until busy is clear and hands back what the work threw. end flags and wakes every thread
 * before it joins the first, so they finish side by side.
 */
#include "thread_crew.h"

#include <utility>

namespace kadrune::solve {

ThreadCrew::ThreadCrew(std::size_t threads) {
  try {
    for (std::size_t t = 0; t < threads; ++t) {
      Hand& hand = *hands_.emplace_back(std::make_unique<Hand>());
      hand.thread = std::thread(serve, std::ref(hand));
    }
  } catch (...) {
    // A thread that cannot be started: those that were are ended first.
    if (!hands_.empty() && !hands_.back()->thread.joinable()) hands_.pop_back();
    end();
    throw;
  }
}

ThreadCrew::~ThreadCrew() { end(); }

void ThreadCrew::end() {
  for (const std::unique_ptr<Hand>& hand : hands_) {
    {
      std::lock_guard<std::mutex> lock(hand->mutex);
      hand->ending = true;
    }
    hand->changed.notify_all();
  }
  for (const std::unique_ptr<Hand>& hand : hands_) hand->thread.join();
  hands_.clear();
}

void ThreadCrew::start(std::size_t t, std::function<void()> work) {
  Hand& hand = *hands_[t];
  {
    std::lock_guard<std::mutex> lock(hand.mutex);
    hand.work = std::move(work);
    hand.busy = true;
    hand.failure = nullptr;
  }
  hand.changed.notify_all();
}

std::exception_ptr ThreadCrew::wait(std::size_t t) {
  Hand& hand = *hands_[t];
  std::unique_lock<std::mutex> lock(hand.mutex);
  hand.changed.wait(lock, [&] { return !hand.busy; });
  // The failure is handed over once: a second wait on the same work returns null.
  return std::exchange(hand.failure, nullptr);
}

void ThreadCrew::serve(Hand& hand) {
  std::unique_lock<std::mutex> lock(hand.mutex);
  for (;;) {
    hand.changed.wait(lock, [&] { return hand.busy || hand.ending; });
    // Work started before the end is done first.
    if (!hand.busy) return;
    std::function<void()> work = std::move(hand.work);
    lock.unlock();
    std::exception_ptr failure;
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    // Whatever the work captured is destroyed before busy is cleared, so nothing of it outlives
    // the caller's wait.
    work = nullptr;
    lock.lock();
    hand.failure = failure;
    hand.busy = false;
    hand.changed.notify_all();
  }
}

}  // namespace kadrune::solve
