/*
 * Runs list and check on small boards in a temporary directory and looks at their output and exit
 * status. The cases are control bytes in area records, a board that can't be read, and an area
 * file replaced by its text form.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "areastool/tooltest.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using testutil::writefile;
using tooltest::kFlagA;
using tooltest::runtool;
using tooltest::smallboard;
using tooltest::ToolBoard;
using tooltest::ToolResult;

// Control bytes from FILECFG.PRO reach no terminal: list and check show
// them as velkaro's messages do, and the columns stay in line.
TEST(AreaToolList, ControlBytesAreShownEscaped) {
  testutil::TempDir dir;
  smallboard(dir, testutil::arearecord("Evil\x1B[2J", "C:\\A\x07\\FILES.BBS", "C:\\A\x07\\", 0, kFlagA) +
                      testutil::arearecord("Short", "C:\\B\\FILES.BBS", "C:\\B\\", 0, kFlagA));
  testutil::InDir in(dir.path());
  for (const char* command : {"list", "check"}) {
    ToolResult result = runtool({command, "VELKARO.DEF"});
    // No raw control byte may remain; the next two checks make sure they were escaped rather than
    // dropped.
    EXPECT_EQ(result.out.find_first_of("\x1B\x07"), std::string::npos) << command << result.out;
    EXPECT_NE(result.out.find("Evil\\x1B[2J"), std::string::npos) << command << result.out;
    EXPECT_NE(result.out.find("C:\\A\\x07\\"), std::string::npos) << command << result.out;
  }
  ToolResult listed = runtool({"list", "VELKARO.DEF"});
  size_t head = listed.out.find(" No.  Name"), first = listed.out.find("   1  Evil"),
         second = listed.out.find("   2  Short");
  ASSERT_TRUE(head != std::string::npos && first != std::string::npos && second != std::string::npos) << listed.out;
  // Compares distances from the row's start with the heading's: \x1B takes four columns once
  // escaped, and the padding has to allow for that.
  EXPECT_EQ(listed.out.find("C:\\A", first) - first, listed.out.find("Listpath", head) - head) << listed.out;
  EXPECT_EQ(listed.out.find("C:\\B", second) - second, listed.out.find("Listpath", head) - head) << listed.out;
}

TEST_F(ToolBoard, MissingAreaFileOrKeyEndsListWithOneAndCheckWithTwo) {
  std::filesystem::remove(dir_.at("cdrive/PB/FILECFG.PRO"));
  ToolResult noarea = run("list");
  // The same kind of failure gives 1 for list and 2 for check, where 1 already means that lost
  // text was found.
  EXPECT_EQ(noarea.status, 1);
  EXPECT_NE(noarea.err.find("FILECFG.PRO not found: C:\\PB\\FILECFG.PRO"), std::string::npos);
  writefile(dir_.at("VELKARO.DEF"), "OUTPUT X\r\n");
  ToolResult nokey = run("check");
  EXPECT_EQ(nokey.status, 2);
  EXPECT_NE(nokey.err.find("Fehler bei lesen von Variable NEWFIL in Def-Datei VELKARO.DEF"),
            std::string::npos);
}

TEST_F(ToolBoard, ListAndCheckReadTheTextFormThatFilecfgNames) {
  // Taken before the definition file changes, as the results to compare with.
  ToolResult fromfile[] = {run("list"), run("check")};
  ToolResult dumped = runtool({"dump", dir_.at("cdrive/PB/FILECFG.PRO")});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  writefile(dir_.at("cdrive/PB/AREAS.TXT"), dumped.out);
  writefile(dir_.at("VELKARO.DEF"), "FILECFG C:\\PB\\AREAS.TXT\r\n" + testutil::readfile(dir_.at("VELKARO.DEF")));
  ToolResult fromtext[] = {run("list"), run("check")};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fromtext[i].status, fromfile[i].status) << i;
    std::string expected = fromfile[i].out;
    size_t name = expected.find("FILECFG.PRO");
    // The reports may differ in the file name they show; 11 is the length of "FILECFG.PRO". A
    // report that doesn't name the file is compared as it is.
    if (name != std::string::npos) expected.replace(name, 11, "AREAS.TXT");
    EXPECT_EQ(fromtext[i].out, expected) << i;
  }
  writefile(dir_.at("cdrive/PB/AREAS.TXT"), dumped.out + "\nname Late\nflags AQ!\n");
  // The dump ends with a line end, so after 20 lines the added blank line is 21, "name Late" 22
  // and the flags 23. `line` is the name's, and the error belongs one further down.
  int line = 2 + static_cast<int>(std::count(dumped.out.begin(), dumped.out.end(), '\n'));
  ToolResult bad = run("list");
  EXPECT_EQ(bad.status, 1);
  // Even the good records before the mistake are not listed.
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("velkaro-areas: C:\\PB\\AREAS.TXT:" + std::to_string(line + 1) +
                         ": \"!\" is no flag letter"),
            std::string::npos)
      << bad.err;
}

}  // namespace
}  // namespace areastool
