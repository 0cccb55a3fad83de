#include "tests/serialthreads.h"

#include <gtest/gtest.h>

#include <string>

namespace testutil {
namespace {

// Each thread keeps its turn until it waits or ends, and the turn goes
// round in the order the threads began: the same log every time, whatever
// the system would have run first. A join waits for the thread's end in
// the same turns.
TEST(SerialThreads, TurnsGoRoundInTheOrderTheThreadsBegan) {
  SerialThreads threads;
  host::Mutex mutex;
  host::CondVar never;
  std::string log;
  auto steps = [&](char name, int count) {
    host::Lock lock(mutex);
    for (int i = 0; i < count; ++i) {
      log += name;
      threads.wait(never, mutex);
    }
  };
  std::thread a = threads.start([&] { steps('a', 3); });
  std::thread b = threads.start([&] { steps('b', 1); });
  steps('m', 2);
  threads.join(a);
  threads.join(b);
  EXPECT_EQ(log, "mabmaa");
  EXPECT_EQ(threads.started(), 2u);
}

}  // namespace
}  // namespace testutil
