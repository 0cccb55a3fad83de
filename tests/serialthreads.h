// Threads that run one at a time, in turns, so that the program's threaded
// paths run in tests the same way every time, over file systems that are
// not for two threads at once (a MemFs, the tests' file systems that count
// or fail calls).
#ifndef VELKARO_TESTS_SERIALTHREADS_H_
#define VELKARO_TESTS_SERIALTHREADS_H_

#include <cstddef>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "host/threads.h"

namespace testutil {

// The thread that makes it has the first turn. A thread keeps its turn
// until it waits (`wait`, which then returns without a notify), joins a
// thread that has not ended, or ends; then the turn goes to the next thread
// in the order they began, the first after the last. A MemFs whose threads
// take turns so (`MemFs::takethreadsinturns`), and a ForwardingFs over it,
// take calls from them (`threadsafe()`).
class SerialThreads : public host::Threads {
 public:
  SerialThreads();

  std::thread start(std::function<void()> work) override;
  void wait(host::CondVar& wake, host::Mutex& mutex) override REQUIRES(mutex);
  void join(std::thread& thread) override;

  // Threads started so far.
  size_t started();


 private:
  // Gives the turn to the thread after `self` and waits until it is
  // `self`'s again.
  void passturn(size_t self) REQUIRES(mutex_);
  void awaitturn(size_t self) REQUIRES(mutex_);
  size_t self() REQUIRES(mutex_);

  host::Mutex mutex_;
  host::CondVar turned_;
  std::vector<size_t> order_ GUARDED_BY(mutex_);  // the threads that take turns, in the order they began
  size_t turn_ GUARDED_BY(mutex_) = 0;            // whose turn it is
  size_t next_ GUARDED_BY(mutex_) = 1;            // the number of the next thread to start
  std::map<std::thread::id, size_t> numbers_ GUARDED_BY(mutex_);
};

}  // namespace testutil

#endif  // VELKARO_TESTS_SERIALTHREADS_H_
