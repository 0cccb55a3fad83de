#include "host/signals.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace host
