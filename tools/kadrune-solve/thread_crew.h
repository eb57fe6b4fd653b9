// The threads of a search, started once and kept for the whole of it: a
// search hands them work many times over (a batch of the shortening, a
// stage of the novelty search, ...), and starting threads for each would
// cost the calling thread more than the work it shares out.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kadrune::solve {

class ThreadCrew {
 public:
  // Starts the threads; none for 0.
  explicit ThreadCrew(std::size_t threads);
  // Ends the threads once each has done the work it does.
  ~ThreadCrew();
  ThreadCrew(const ThreadCrew&) = delete;
  ThreadCrew& operator=(const ThreadCrew&) = delete;

  std::size_t size() const { return hands_.size(); }
  // Thread t, which must be free (started on nothing or waited for), does
  // work.
  void start(std::size_t t, std::function<void()> work);
  // Waits for thread t's work to end; what it threw, if anything.
  std::exception_ptr wait(std::size_t t);

 private:
  struct Hand {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> work;
    bool busy = false;
    bool ending = false;
    std::exception_ptr failure;
    std::thread thread;
  };
  static void serve(Hand& hand);
  void end();

  std::vector<std::unique_ptr<Hand>> hands_;
};

}  // namespace kadrune::solve
