/*
 * Backs `Threads` with real system threads, through one stateless object that all callers share.
 */
#include "host/threads.h"

#include "host/signals.h"

namespace host {

namespace {

class SystemThreads : public Threads {
 public:
  std::thread start(std::function<void()> work) override { return startthread(std::move(work)); }
  // `CondVar` befriends only `Threads`, not classes derived from it, so the wait goes through the
  // base's `waitfor`.
  void wait(CondVar& wake, Mutex& mutex) override REQUIRES(mutex) { waitfor(wake, mutex); }
  void join(std::thread& thread) override { thread.join(); }
};

}  // namespace

Threads& systemthreads() {
  // Built on the first call; the language makes that safe even when threads race to it.
  static SystemThreads threads;
  return threads;
}

}  // namespace host
