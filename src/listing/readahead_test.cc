#include "listing/readahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "host/format.h"
#include "tests/memfs.h"
#include "tests/serialthreads.h"
#include "tests/testutil.h"

namespace listing {
namespace {

// The names of the table in byte order, each after a blank.
std::string listed(entries::filetable table) {
  sortfiles(table);
  std::string out;
  for (const auto& entry : table) out += " " + entry.name;
  return out;
}

// More directories than are read ahead, so that the threads wait for room;
// each holds the files "Dn.1" to "Dn.m", one is missing, and two are large
// enough that both threads read at once after them. On the disk, and in
// memory with the threads taking turns.
TEST(DirectoryReader, GivesEachDirectoryInTheOrderAsked) {
  for (bool inmemory : {false, true}) {
    SCOPED_TRACE(inmemory ? "in memory" : "on the disk");
    testutil::TempDir root;
    host::HostFs disk;
    testutil::MemFs memory;
    testutil::SerialThreads serial;
    if (inmemory) memory.takethreadsinturns(serial);
    constexpr int kDirs = 20;
    auto filesof = [](int dir) { return dir == 7 ? 0 : dir == 3 || dir == 12 ? 700 : dir; };
    DirectoryReader reader(inmemory ? static_cast<host::Fs&>(memory) : disk);
    host::LocalDays days;
    for (int dir = 0; dir < kDirs; ++dir) {
      std::string path = inmemory ? host::format("/D%d", dir) : root.at(host::format("D%d", dir));
      if (dir != 7) {
        inmemory ? memory.makedirs(path) : testutil::makedirs(path);
        for (int file = 1; file <= filesof(dir); ++file) {
          std::string name = path + host::format("/D%d.%d", dir, file);
          inmemory ? memory.writefile(name, "x") : testutil::writefile(name, "x");
        }
      }
      reader.ask(path);
    }
    for (int dir = 0; dir < kDirs; ++dir) {
      entries::filetable table;
      leftout left = reader.take(table, days);
      EXPECT_EQ(left.unreadable, dir == 7) << dir;
      std::vector<std::string> expected;
      for (int file = 1; file <= filesof(dir); ++file) expected.push_back(host::format("D%d.%d", dir, file));
      std::sort(expected.begin(), expected.end());
      std::string names;
      for (const std::string& name : expected) names += " " + name;
      EXPECT_EQ(listed(table), names) << dir;
    }
    if (inmemory) {
      EXPECT_EQ(serial.started(), 2u);
    }
  }
}

// A file system that can't be called from two threads is read when a
// directory is taken, never before.
TEST(DirectoryReader, ReadsWhenTakenWithAFileSystemOfOneThread) {
  testutil::MemFs fs;
  fs.makedirs("/A");
  DirectoryReader reader(fs);
  reader.ask("/A");
  fs.writefile("/A/LATE.ZIP", "x");
  entries::filetable table;
  host::LocalDays days;
  reader.take(table, days);
  EXPECT_EQ(listed(table), " LATE.ZIP");
}

// With one directory asked there is nothing to read ahead of it: it is
// read when taken, on a file system of threads too.
TEST(DirectoryReader, ReadsALoneDirectoryWhenTaken) {
  testutil::TempDir root;
  host::HostFs fs;
  DirectoryReader reader(fs);
  reader.ask(root.path());
  testutil::writefile(root.at("LATE.ZIP"), "x");
  entries::filetable table;
  host::LocalDays days;
  reader.take(table, days);
  EXPECT_EQ(listed(table), " LATE.ZIP");
}

// The reader goes with directories asked and not taken: its threads, some
// waiting for room and some reading, stop instead of waiting for a take.
// It goes on a thread of its own, which must be done by the deadline; one
// that hangs is left behind with what it holds.
TEST(DirectoryReader, StopsWithDirectoriesNotTaken) {
  testutil::TempDir root;
  struct held {
    host::HostFs fs;
    std::optional<DirectoryReader> reader;
    std::promise<void> gone;
  };
  auto state = std::make_shared<held>();
  state->reader.emplace(state->fs);
  for (int dir = 0; dir < 30; ++dir) state->reader->ask(root.path());
  std::future<void> stopped = state->gone.get_future();
  std::thread letgo([state] {
    state->reader.reset();
    state->gone.set_value();
  });
  bool intime = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  if (intime)
    letgo.join();
  else
    letgo.detach();
  EXPECT_TRUE(intime) << "the reader's threads did not stop";
}

}  // namespace
}  // namespace listing
