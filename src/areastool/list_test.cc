/*
 * Runs the list command on boards written to a temporary folder and reads its table back as text.
 * One test compares the verdict that ends each row, on a board with an area for each outcome; the
 * other compares column offsets between the heading and the rows.
 */
#include <gtest/gtest.h>

#include <string>

#include "areastool/tooltest.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using tooltest::kFlagA;
using tooltest::runtool;
using tooltest::smallboard;
using tooltest::ToolBoard;
using tooltest::ToolResult;

TEST_F(ToolBoard, ListGivesEveryRecordWithTheRunsDecision) {
  ToolResult result = run("list");
  ASSERT_EQ(result.status, 0) << result.err;
  struct Row {
    const char* start;
    const char* verdict;
  } rows[] = {
      {"   1  Games", "yes; directory found (cdrive/bbs/games/), 8 files; description file found "
                     "(cdrive/bbs/games/FILES.BBS)"},
      {"   2                ", "no: empty slot"},
      {"   3  Sysop", "no: level 101 above FILEACCESS 100"},
      {"   4  Adult", "no: carries flag X of !FILEFLAGS QX"},
      {"   5  Unflagged", "no: carries none of FILEFLAGS AB"},
      {"   6  Other drive", "yes; directory: drive has no DRIVE_D key; description file: drive has "
                           "no DRIVE_D key"},
      {"   7  Gone", "yes; directory NOT FOUND (cdrive/bbs/GONE/); description file NOT FOUND "
                    "(cdrive/bbs/GONE/FILES.BBS)"},
  };
  for (const Row& row : rows) {
    // The line end before `start` ties the match to the beginning of a row; `at + 1` then skips
    // it.
    size_t at = result.out.find(std::string("\n") + row.start);
    ASSERT_NE(at, std::string::npos) << row.start << "\n" << result.out;
    std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(row.verdict)) << line;
  }
  // Flags are padded to 6 characters and followed by 2 blanks, so AX has 6 blanks after it.
  EXPECT_NE(result.out.find("AX      C:\\BBS\\GAMES\\FILES.BBS"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("Laufwerk D: hat keinen Eintrag DRIVE_D in VELKARO.DEF\n"), std::string::npos);
  EXPECT_NE(result.err.find("the last 5 bytes are no whole record"), std::string::npos);
}

TEST(AreaToolList, ColumnsFitTheLongestName) {
  testutil::TempDir dir;
  std::string longname(40, 'N');
  smallboard(dir, testutil::arearecord(longname, "C:\\A\\FILES.BBS", "C:\\A\\", 0, kFlagA) +
                      testutil::arearecord("Short", "C:\\B\\FILES.BBS", "C:\\B\\", 0, kFlagA));
  // The board gives drive C: as the relative folder cdrive, so the command has to run from the
  // board's folder.
  testutil::InDir in(dir.path());
  ToolResult result = runtool({"list", "VELKARO.DEF"});
  ASSERT_EQ(result.status, 0) << result.err;
  // A lambda that returns a value can't use ASSERT_NE, so a missing line is recorded as a failure
  // and gives an empty string.
  auto line = [&](const char* start) {
    size_t at = result.out.find(start);
    EXPECT_NE(at, std::string::npos) << start << "\n" << result.out;
    return at == std::string::npos ? std::string() : result.out.substr(at, result.out.find('\n', at) - at);
  };
  std::string head = line(" No.  Name"), first = line("   1  NNN"), second = line("   2  Short");
  // With names 40 wide, Listpath starts at offset 6 + 40 + 1 + 5 + 2 + 6 + 2 = 62 in the heading
  // and in both rows.
  EXPECT_EQ(first.find("C:\\A\\FILES.BBS"), head.find("Listpath")) << result.out;
  EXPECT_EQ(second.find("C:\\B\\FILES.BBS"), head.find("Listpath")) << result.out;
  EXPECT_EQ(first.find("yes;"), head.find("Listed")) << result.out;
}

}  // namespace
}  // namespace areastool
