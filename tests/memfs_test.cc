/*
 * Checks path handling, the life of an open file without a name, and ownership, through the same
 * calls a run makes plus the helpers that set up files.
 */
#include "tests/memfs.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

namespace testutil {
namespace {

TEST(MemFs, RelativePathsStartAtItsFolderAndFilesOutliveTheirNames) {
  MemFs fs("/board/here");
  fs.writefile("x/../f.txt", "one", 100);
  EXPECT_EQ(fs.readfile("/board/here/f.txt"), "one");
  EXPECT_EQ(fs.listfiles(".", 5, [](std::string_view) { return true; })->files[0].mtime, 100);
  host::Status status;
  auto file = fs.openwrite("f.txt", host::OpenMode::keep, &status);
  ASSERT_TRUE(file);
  ASSERT_TRUE(fs.remove("f.txt").ok);
  EXPECT_TRUE(file->append("two").ok);
  // The keep mode left "one" in place, so the append makes 3 + 3 = 6 bytes, though the name is
  // gone.
  EXPECT_EQ(file->size(), 6u);
  EXPECT_EQ(fs.files("/board"), (std::map<std::string, std::string>{}));
  ASSERT_TRUE(fs.rename("/board/here", "/moved").ok);
  fs.writefile("/moved/g.txt", "g");
  EXPECT_EQ(fs.files("/"), (std::map<std::string, std::string>{{"moved/g.txt", "g"}}));
}

TEST(MemFs, AFileOfAnotherUserIsNotTheRunsOwn) {
  MemFs fs;
  fs.writefile("/j", "journal");
  fs.giveaway("/j");
  host::Status status;
  // Ownership stops openowned() but not the plain read at the end.
  EXPECT_FALSE(fs.openowned("/j", &status));
  EXPECT_EQ(status.error, "belongs to another user, someone");
  EXPECT_FALSE(fs.isownedfile("/j"));
  EXPECT_EQ(host::readall(fs, "/j"), "journal");
}

}  // namespace
}  // namespace testutil
