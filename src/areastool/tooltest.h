// What the tests of velkaro-areas share: a run of the program on the disk,
// and the boards the tests of list and check run it on.
#ifndef VELKARO_AREASTOOL_TOOLTEST_H_
#define VELKARO_AREASTOOL_TOOLTEST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "areastool/areastool.h"
#include "host/fs.h"
#include "tests/testutil.h"

namespace areastool::tooltest {

struct ToolResult {
  int status;
  std::string out;
  std::string err;
};

inline ToolResult runtool(const std::vector<std::string>& args) {
  host::HostFs fs;
  std::ostringstream out, err;
  int status = areastool::run(args, fs, out, err);
  return {status, out.str(), err.str()};
}

inline constexpr uint32_t kFlagA = 0x80000000;
inline constexpr uint32_t kFlagB = 0x40000000;
inline constexpr uint32_t kFlagX = 0x00000100;

// A board with an area for every decision and a description file with
// every way a file can end up with the lost text.
class ToolBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::writefile(dir_.at("VELKARO.DEF"),
                        "OUTPUT C:\\FILES.TXT\r\nNEWFIL C:\\NEW.TXT\r\nFILECFG C:\\PB\\FILECFG.PRO\r\n"
                        "!FILEFLAGS QX\r\nFILEFLAGS AB\r\nFILEACCESS 100\r\nNEWDAYS 7\r\n"
                        "LOSTTEXT None\r\nDRIVE_C cdrive\r\n");
    std::string records =
        testutil::arearecord("Games", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 100, kFlagA) +
        testutil::arearecord("", "", "", 0, 0) +
        testutil::arearecord("Sysop", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 101, kFlagA) +
        testutil::arearecord("Adult", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 0, kFlagA | kFlagX) +
        testutil::arearecord("Unflagged", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 0, 0) +
        testutil::arearecord("Other drive", "D:\\FILES.BBS", "D:\\FILES\\", 0, kFlagB) +
        testutil::arearecord("Gone", "C:\\BBS\\GONE\\FILES.BBS", "C:\\BBS\\GONE\\", 0, kFlagB);
    testutil::writefile(dir_.at("cdrive/PB/FILECFG.PRO"), records + "short");
    std::string games = dir_.at("cdrive/bbs/games/");
    testutil::writefile(games + "FILES.BBS",
                        "GOOD.ZIP    [02] A fine description\r\n"
                        "CASE.ZIP    The directory spells it Case.zip\r\n"
                        "TAB.ZIP\tOneword\r\n"
                        "MULTI.ZIP\tTwo words lose only the first\r\n"
                        "ALONE.ZIP\r\n"
                        "BLANKS.ZIP   \r\n"
                        "             a continuation line comes after the blanks\r\n"
                        "LEAD.ZIP\r\n"
                        "             a continuation line gives the text\r\n"
                        "GONE.ZIP    Deleted long ago\r\n");
    for (const char* name : {"GOOD.ZIP", "Case.zip", "TAB.ZIP", "MULTI.ZIP", "ALONE.ZIP",
                             "BLANKS.ZIP", "LEAD.ZIP", "NOENTRY.ZIP"})
      testutil::writefile(games + name, "x");
  }

  ToolResult run(const char* command) {
    testutil::InDir in(dir_.path());
    return runtool({command, "VELKARO.DEF"});
  }

  testutil::TempDir dir_;
};

// A board of one drive C: whose areas are `records` (their flags must
// carry A); the folder of its definition file.
inline void smallboard(const testutil::TempDir& dir, const std::string& records) {
  testutil::writefile(dir.at("VELKARO.DEF"),
                      "OUTPUT C:\\FILES.TXT\r\nNEWFIL C:\\NEW.TXT\r\nFILECFG C:\\FILECFG.PRO\r\n!FILEFLAGS X\r\n"
                      "FILEFLAGS A\r\nFILEACCESS 100\r\nNEWDAYS 7\r\nLOSTTEXT None\r\nDRIVE_C cdrive\r\n");
  testutil::writefile(dir.at("cdrive/FILECFG.PRO"), records);
}

}  // namespace areastool::tooltest

#endif  // VELKARO_AREASTOOL_TOOLTEST_H_
