// The threads the program runs work on beside its first, and the locks
// between them. Every such thread starts through a `Threads`: the system's
// (`systemthreads`), or in a test one that runs them one at a time in a
// fixed order (`testutil::SerialThreads`), so that the threaded paths run
// there the same way every time.
#ifndef VELKARO_HOST_THREADS_H_
#define VELKARO_HOST_THREADS_H_

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "host/threadsafety.h"

namespace host {

// std::mutex as clang's analysis knows it: libstdc++'s carries no
// annotations.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

// Holds `mutex` while it lives; `unlock` and `lock` give it up and take it
// again meanwhile.
class SCOPED_CAPABILITY Lock {
 public:
  explicit Lock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~Lock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void unlock() RELEASE() {
    mutex_.unlock();
    held_ = false;
  }
  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// A condition to wait for, through `Threads::wait`.
class CondVar {
 public:
  void notify_one() { condition_.notify_one(); }
  void notify_all() { condition_.notify_all(); }

 private:
  friend class Threads;
  void wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    condition_.wait(lock);
    lock.release();
  }
  std::condition_variable condition_;
};

// Starts threads and is waited and joined through: a part that starts a
// thread waits on its conditions and joins it through the same `Threads`.
class Threads {
 public:
  virtual ~Threads() = default;
  // Starts `work` on a thread of its own on which no stop signal is
  // handled (see `startthread`); throws std::system_error when no thread
  // can be had.
  virtual std::thread start(std::function<void()> work) = 0;
  // Waits for `wake` to be notified, giving `mutex` up meanwhile. It may
  // return without a notify, so the caller tests again what it waits for.
  virtual void wait(CondVar& wake, Mutex& mutex) REQUIRES(mutex) = 0;
  // Waits for `thread`, started here, to end.
  virtual void join(std::thread& thread) = 0;

 protected:
  static void waitfor(CondVar& wake, Mutex& mutex) REQUIRES(mutex) { wake.wait(mutex); }
};

// The system's threads, each started by `startthread`.
Threads& systemthreads();

}  // namespace host

#endif  // VELKARO_HOST_THREADS_H_
