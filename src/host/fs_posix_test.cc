// The POSIX side of the host seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "host/format.h"
#include "host/fs.h"
#include "host/signals.h"
#include "tests/serialthreads.h"
#include "tests/testutil.h"

namespace host {
namespace {

TEST(PosixFs, ALargeDirectoryGivesEachFileItsOwnSizeAndTime) {
  // Enough names that two threads take their status, with folders and
  // dangling links among them, which are left out.
  testutil::TempDir dir;
  constexpr size_t kFiles = 1500;
  for (size_t i = 0; i < kFiles; ++i) {
    std::string path = dir.at(format("F%04zu", i));
    testutil::writefile(path, std::string(i % 13, 'x'));
    std::filesystem::last_write_time(path, std::filesystem::file_time_type(std::chrono::hours(i)));
    if (i % 100 == 0) testutil::makedirs(dir.at(format("D%04zu", i)));
    if (i % 150 == 0) {
      ASSERT_EQ(symlink("MISSING", dir.at(format("L%04zu", i)).c_str()), 0);
    }
  }
  // With the system's threads, and with the threads taking turns.
  for (bool turns : {false, true}) {
    std::optional<testutil::SerialThreads> serial;
    if (turns) serial.emplace();
    HostFs fs(std::chrono::seconds(5), serial ? *serial : systemthreads());
    auto listed = fs.listfiles(dir.path(), SIZE_MAX, [](std::string_view) { return true; });
    ASSERT_TRUE(listed);
    std::vector<DirEntry>& files = listed->files;
    std::sort(files.begin(), files.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    ASSERT_EQ(files.size(), kFiles);
    EXPECT_EQ(listed->beyond, 0u);
    std::time_t first = files[0].mtime;
    for (size_t i = 0; i < kFiles; ++i) {
      const DirEntry& file = files[i];
      EXPECT_EQ(file.name, format("F%04zu", i));
      EXPECT_EQ(file.size, static_cast<int64_t>(i % 13)) << file.name;
      EXPECT_EQ(file.mtime - first, static_cast<std::time_t>(i) * 3600) << file.name;
    }
    if (serial) {
      EXPECT_EQ(serial->started(), 1u);
    }
  }
}

TEST(PosixFs, LargeDirectoriesListedAtOnceAreEachListedWhole) {
  // Two threads list large directories through one file system, again and
  // again: the thread that shares the lookups serves one listing at a time
  // and the other does its lookups alone.
  testutil::TempDir dir;
  // Above the 512 names from which a listing asks for the helper thread, so both listings compete
  // for it.
  constexpr size_t kFiles = 1100;
  for (const char* folder : {"ONE", "TWO"}) {
    testutil::makedirs(dir.at(folder));
    for (size_t i = 0; i < kFiles; ++i) {
      std::string path = dir.at(format("%s/F%04zu", folder, i));
      testutil::writefile(path, std::string(i % 11, 'x'));
      std::filesystem::last_write_time(path, std::filesystem::file_time_type(std::chrono::hours(i)));
    }
  }
  // One object for both threads: the helper belongs to the HostFs, and two objects would never
  // find it busy.
  HostFs fs;
  // Mistakes go into a vector of the calling thread's own, so the two threads need no lock between
  // them.
  auto listrepeatedly = [&](const char* folder, std::vector<std::string>& wrong) {
    for (int round = 0; round < 20; ++round) {
      auto listed = fs.listfiles(dir.at(folder), SIZE_MAX, [](std::string_view) { return true; });
      if (!listed || listed->files.size() != kFiles) {
        wrong.push_back(format("%s: round %d lists %zu files", folder, round, listed ? listed->files.size() : 0));
        // A short list would be indexed past its end below.
        continue;
      }
      std::vector<DirEntry>& files = listed->files;
      std::sort(files.begin(), files.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
      for (size_t i = 0; i < kFiles; ++i) {
        bool right = files[i].size == static_cast<int64_t>(i % 11) &&
                     files[i].mtime - files[0].mtime == static_cast<std::time_t>(i) * 3600;
        if (!right) wrong.push_back(format("%s: round %d, %s", folder, round, files[i].name.c_str()));
      }
    }
  };
  std::vector<std::string> wrongone, wrongtwo;
  std::thread other = startthread([&] { listrepeatedly("TWO", wrongtwo); });
  listrepeatedly("ONE", wrongone);
  // Joined before wrongtwo is read, since the other thread writes to it until then.
  other.join();
  // The message is evaluated only when the expectation fails, so front() is never called on an
  // empty vector.
  EXPECT_TRUE(wrongone.empty()) << wrongone.front();
  EXPECT_TRUE(wrongtwo.empty()) << wrongtwo.front();
}

TEST(PosixFs, KeepsTheFirstFilesTakenAndCountsTheOthers) {
  // Files, links to files (which count as files), folders and dangling
  // links (which don't), and names the filter refuses; made out of order.
  testutil::TempDir dir;
  constexpr int kFiles = 700;
  for (int i = kFiles - 1; i >= 0; --i) {
    testutil::writefile(dir.at(format("F%04d", i)), std::string(i % 7, 'x'));
    // The link's target is relative to its own folder, and the file it names was written just
    // above.
    if (i % 50 == 0) {
      ASSERT_EQ(symlink(format("F%04d", i).c_str(), dir.at(format("E%04d", i)).c_str()), 0);
    }
    if (i % 60 == 0) testutil::makedirs(dir.at(format("A%04d", i)));
    if (i % 70 == 0) {
      ASSERT_EQ(symlink("MISSING", dir.at(format("B%04d", i)).c_str()), 0);
    }
    if (i % 80 == 0) testutil::writefile(dir.at(format("X%04d", i)), "");
  }
  HostFs fs;
  // Room for 20: the 14 links E0000 to E0650 come first by name, then F0000 to F0005. The folders
  // and dangling links, named A and B, would sort ahead of them if they were counted.
  auto listed = fs.listfiles(dir.path(), 20, [](std::string_view name) { return name[0] != 'X'; });
  ASSERT_TRUE(listed);
  std::vector<DirEntry>& files = listed->files;
  std::sort(files.begin(), files.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(files.size(), 20u);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(files[i].name, format("E%04d", i * 50));
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(files[14 + i].name, format("F%04d", i));
    EXPECT_EQ(files[14 + i].size, i % 7);
  }
  EXPECT_EQ(files[0].size, 0);
  // E0050 leads to F0050, which holds 1 byte; the link's own size would be 5, the length of its
  // target's name.
  EXPECT_EQ(files[1].size, 50 % 7);  // the size of the file linked to
  // 700 files and 14 links less the 20 kept leave 694; the refused X names are not among them.
  EXPECT_EQ(listed->beyond, static_cast<size_t>(kFiles + 14 - 20));
  std::sort(listed->refused.begin(), listed->refused.end());
  std::vector<std::string> refused;
  for (int i = 0; i < kFiles; i += 80) refused.push_back(format("X%04d", i));
  EXPECT_EQ(listed->refused, refused);

  auto none = fs.listfiles(dir.path(), 0, [](std::string_view) { return true; });
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->files.empty());
  // With nothing kept, all that is taken is beyond: 700 files, 14 links and now the 9 X files, 723
  // in all.
  EXPECT_EQ(none->beyond, static_cast<size_t>(kFiles + 14 + kFiles / 80 + 1));
}

TEST(PosixFs, RemovesOnlyTheRunsOwnRegularFilesOfMany) {
  // Enough names for several threads; links (to a file, dangling), a
  // folder and a missing name among them stay as they are.
  testutil::TempDir dir;
  std::vector<std::string> paths;
  for (int i = 0; i < 40; ++i) {
    paths.push_back(dir.at(format("P%02d", i)));
    testutil::writefile(paths.back(), "page");
  }
  testutil::writefile(dir.at("KEPT"), "kept");
  ASSERT_EQ(symlink("KEPT", dir.at("LINK").c_str()), 0);
  ASSERT_EQ(symlink("MISSING", dir.at("DANGLING").c_str()), 0);
  testutil::makedirs(dir.at("FOLDER"));
  // None of these passes the check before unlinking: it looks at the link itself, not at its
  // target, and fails for a missing name.
  for (const char* other : {"LINK", "DANGLING", "FOLDER", "GONE"}) paths.push_back(dir.at(other));
  HostFs fs;
  EXPECT_EQ(fs.removeowned(paths), 40u);
  std::vector<std::string> left = fs.listnames(dir.path());
  std::sort(left.begin(), left.end());
  // KEPT was not in the list to remove; it would be gone if removal had followed LINK.
  EXPECT_EQ(left, (std::vector<std::string>{"DANGLING", "FOLDER", "KEPT", "LINK"}));
}

TEST(PosixFs, ALockTellsWhenItsFileIsNoLongerAtItsName) {
  // A lock file removed while it is held keeps no one out: the next lock
  // takes a new file at the name, and the first one knows it lost it.
  testutil::TempDir dir;
  HostFs fs;
  std::string lockfile = dir.at(".velkaro-lock");
  LockAttempt first = fs.lock(lockfile, std::chrono::milliseconds(0));
  ASSERT_TRUE(first.lock);
  EXPECT_TRUE(first.lock->named());
  EXPECT_TRUE(fs.lock(lockfile, std::chrono::milliseconds(0)).busy);
  ASSERT_EQ(unlink(lockfile.c_str()), 0);
  EXPECT_FALSE(first.lock->named());
  LockAttempt second = fs.lock(lockfile, std::chrono::milliseconds(0));
  ASSERT_TRUE(second.lock);
  EXPECT_TRUE(second.lock->named());
}

TEST(PosixFs, TryLockTakesOnlyAnExistingFileNoOneHolds) {
  testutil::TempDir dir;
  HostFs fs;
  std::string journal = dir.at("FILES.TXT.velkaro-journal");
  EXPECT_FALSE(fs.trylock(journal).lock);
  EXPECT_FALSE(std::filesystem::exists(journal));
  testutil::writefile(journal, "velkaro journal 2\nend\n");
  LockAttempt held = fs.trylock(journal);
  ASSERT_TRUE(held.lock);
  LockAttempt second = fs.trylock(journal);
  EXPECT_TRUE(second.busy);
  EXPECT_EQ(second.holder, static_cast<long>(getpid()));
  ASSERT_EQ(symlink(journal.c_str(), dir.at("LINK").c_str()), 0);
  EXPECT_FALSE(fs.trylock(dir.at("LINK")).lock);
}

}  // namespace
}  // namespace host
