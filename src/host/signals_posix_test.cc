#include "host/signals.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/testutil.h"

namespace host {
namespace {

// More names than one block of the list holds, and a path longer than a
// block (no file can have it): a stop removes every file added, the last
// one too, and nothing else.
TEST(StopSignalsDeathTest, AStopRemovesEveryFileAdded) {
  testutil::TempDir dir;
  std::string folder = dir.at("stop");
  testutil::makedirs(folder);
  testutil::writefile(dir.at("kept"), "kept");
  EXPECT_EXIT(
      {
        StopSignals signals("stopped\n");
        for (int i = 0; i < 2000; ++i) {
          std::string path = folder + "/" + std::string(40, 'n') + std::to_string(i);
          signals.remove(path);
          testutil::writefile(path, "staged");
        }
        signals.remove(folder + "/" + std::string(70000, 'x'));
        signals.remove(folder + "/last");
        testutil::writefile(folder + "/last", "staged");
        std::raise(SIGTERM);
        std::exit(0);
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_TRUE(std::filesystem::exists(dir.at("kept")));
}

// A stop signal sent to the process while another thread runs is handled
// on the thread that set the signals up, whichever thread runs, so the
// handler never removes files beside a thread that adds one.
TEST(StopSignals, ThreadsStartedForTheRunHandleNoStop) {
  bool blocked[3] = {};
  std::thread thread = startthread([&] {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    blocked[0] = sigismember(&mask, SIGINT) == 1;
    blocked[1] = sigismember(&mask, SIGTERM) == 1;
    blocked[2] = sigismember(&mask, SIGHUP) == 1;
  });
  thread.join();
  EXPECT_TRUE(blocked[0] && blocked[1] && blocked[2]);
  sigset_t mine;
  pthread_sigmask(SIG_BLOCK, nullptr, &mine);
  EXPECT_FALSE(sigismember(&mine, SIGTERM) == 1);  // the starting thread's mask stays as it was
}

}  // namespace
}  // namespace host
