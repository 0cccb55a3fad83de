// The POSIX side of the host seam.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "host/format.h"
#include "host/fs.h"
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
  HostFs fs;
  auto listed = fs.listfiles(dir.path());
  ASSERT_TRUE(listed);
  std::sort(listed->begin(), listed->end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  ASSERT_EQ(listed->size(), kFiles);
  std::time_t first = (*listed)[0].mtime;
  for (size_t i = 0; i < kFiles; ++i) {
    const DirEntry& file = (*listed)[i];
    EXPECT_EQ(file.name, format("F%04zu", i));
    EXPECT_EQ(file.size, static_cast<int64_t>(i % 13)) << file.name;
    EXPECT_EQ(file.mtime - first, static_cast<std::time_t>(i) * 3600) << file.name;
  }
}

}  // namespace
}  // namespace host
