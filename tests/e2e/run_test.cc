// Whole runs on small boards with a fixed clock, compared byte for byte with
// expected files under tests/e2e/expected/. Set VELKARO_WRITE_EXPECTED=1 to
// write the files of a changed run there (then read every byte of them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "driver/run.h"
#include "tests/testutil.h"

namespace {

using testutil::writefile;

constexpr uint32_t kFlagA = 0x80000000;
constexpr uint32_t kFlagX = 0x00000100;  // X is bit 8

class Board {
 public:
  Board() {
    std::string c = dir_.at("cdrive");
    std::string bbs = c + "/BBS";
    writefile(dir_.at("VELKARO.DEF"),
              "# velkaro test board\r\n"
              "OUTPUT   C:\\LISTS\\FILES.TXT\r\n"
              "NEWFIL   C:\\LISTS\\NEW.TXT\r\n"
              "FILECFG  C:\\PB\\FILECFG.PRO\r\n"
              "!FILEFLAGS X\r\n"
              "FILEFLAGS  A\r\n"
              "FILEACCESS 100\r\n"
              "NEWDAYS 10\r\n"
              "LOSTTEXT No_description_available\r\n"
              "DRIVE_C cdrive\r\n");
    testutil::makedirs(c + "/LISTS");
    writefile(c + "/PB/FILECFG.PRO",
              testutil::arearecord("My_Games", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 10, kFlagA) +
                  testutil::arearecord("", "", "", 0, 0) +
                  testutil::arearecord("Sysop only", "C:\\BBS\\SYSOP\\FILES.BBS", "C:\\BBS\\SYSOP\\", 500, kFlagA) +
                  testutil::arearecord("Utilities", "c:\\bbs\\util\\files.bbs", "C:\\BBS\\UTIL", 100, kFlagA) +
                  testutil::arearecord("Empty area", "C:\\BBS\\EMPTY\\FILES.BBS", "C:\\BBS\\EMPTY\\", 0, kFlagA) +
                  testutil::arearecord("Excluded", "C:\\BBS\\UTIL\\FILES.BBS", "C:\\BBS\\UTIL\\", 0, kFlagA | kFlagX) +
                  testutil::arearecord("Not flagged", "C:\\BBS\\UTIL\\FILES.BBS", "C:\\BBS\\UTIL\\", 0, 0) +
                  testutil::arearecord("Gone", "C:\\BBS\\GONE\\FILES.BBS", "C:\\BBS\\GONE\\", 0, kFlagA));
    writefile(bbs + "/GAMES/FILES.BBS",
              "================ Games ================\r\n"
              "DOOM.ZIP    [03] Doom shareware episode one: the classic first person shooter by id Software\r\n"
              "             Requires a 386 and 4 MB of memory.\r\n"
              " +Knee-deep in the dead.\r\n"
              "+Registered version available\r\n"
              "!Uploaded by the sysop\r\n"
              "QUAKE.ZIP [123] Quake test\r\n"
              "quake.zip lower case line, not indexed\r\n"
              "README\r\n"
              "             The first continuation line gives the text.\r\n"
              "README.TXT  \r\n"
              "  + a plus after two blanks ends the description\r\n"
              "TAB.ZIP\tA tab follows the name\r\n"
              "\r\n"
              "NOTHERE.ZIP an entry for a file that is gone\r\n");
    file(bbs + "/GAMES/DOOM.ZIP", 2345678, 2026, 12, 10);
    file(bbs + "/GAMES/QUAKE.ZIP", 999, 1996, 6, 22);
    file(bbs + "/GAMES/README", 12, 2026, 12, 6);
    file(bbs + "/GAMES/README.TXT", 0, 1999, 12, 31);
    file(bbs + "/GAMES/TAB.ZIP", 77, 2000, 1, 1);
    file(bbs + "/GAMES/files.bbs", 5, 2027, 3, 1);
    file(bbs + "/GAMES/NODESC.ARJ", 4096, 2026, 12, 16);
    writefile(bbs + "/UTIL/FILES.BBS", "PKZIP.EXE PKWARE compression utility, version 2.04g\r\n");
    file(bbs + "/UTIL/PKZIP.EXE", 42166, 1993, 2, 1);
    testutil::makedirs(bbs + "/EMPTY");
    writefile(bbs + "/SYSOP/FILES.BBS", "");
  }

  int run() {
    testutil::InDir here(dir_.path());
    host::PosixFs fs;
    host::FixedClock clock({126, 11, 16});
    driver::hostservices services{fs, console_, clock};
    return driver::run({"VELKARO.DEF"}, services);
  }

  std::string listing() const { return testutil::readfile(dir_.at("cdrive/LISTS/FILES.TXT")); }
  std::string at(const std::string& name) const { return dir_.at(name); }
  const std::string& console() const { return console_.text(); }

 private:
  void file(const std::string& path, size_t size, int year, int month, int day) {
    writefile(path, std::string(size, 'x'));
    testutil::settime(path, testutil::localnoon(year, month, day));
  }

  testutil::TempDir dir_;
  host::CapturingConsole console_;
};

std::string expectedpath(const std::string& name) {
  return std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/" + name;
}

void compare(const std::string& actual, const std::string& expectedname) {
  std::string path = expectedpath(expectedname);
  if (std::getenv("VELKARO_WRITE_EXPECTED")) writefile(path, actual);
  EXPECT_EQ(actual, testutil::readfile(path)) << expectedname;
}

// Every contents entry of every run holds the line number of its area's
// title line, and that title line shows the same number.
void checklinenumbers(const std::string& listing) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = listing.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(listing.substr(start, end - start));
  std::regex contents(" =([0-9]{5})= $");
  std::regex title("Line: =([0-9]{5})= \xB3$");
  int entries = 0;
  for (const std::string& line : lines) {
    std::smatch match;
    if (!std::regex_search(line, match, contents) || line.find("Line:") != std::string::npos) continue;
    size_t number = std::stoul(match[1]);
    ASSERT_GE(number, 1u);
    ASSERT_LE(number, lines.size());
    std::smatch titlematch;
    const std::string& titleline = lines[number - 1];
    ASSERT_TRUE(std::regex_search(titleline, titlematch, title)) << "line " << number;
    EXPECT_EQ(titlematch[1], match[1]);
    ++entries;
  }
  EXPECT_GT(entries, 0);
}

TEST(Run, FirstRunWritesTheFourFiles) {
  Board board;
  EXPECT_EQ(board.run(), 0);
  compare(board.listing(), "first/FILES.TXT");
  compare(testutil::readfile(board.at("cdrive/LISTS/NEW.TXT")), "first/NEW.TXT");
  compare(testutil::readfile(board.at("DUPELST.TXT")), "first/DUPELST.TXT");
  compare(testutil::readfile(board.at("fdsearch.ctl")), "first/fdsearch.ctl");
  checklinenumbers(board.listing());
  EXPECT_NE(board.console().find("Sysop only\n"), std::string::npos);
}

TEST(Run, SecondRunContinuesTheListing) {
  Board board;
  ASSERT_EQ(board.run(), 0);
  std::string first = board.listing();
  ASSERT_EQ(board.run(), 0);
  std::string both = board.listing();
  ASSERT_EQ(both.substr(0, first.size()), first);
  compare(both.substr(first.size()), "second/part.TXT");
  compare(testutil::readfile(board.at("cdrive/LISTS/NEW.TXT")), "first/NEW.TXT");
  compare(testutil::readfile(board.at("DUPELST.TXT")), "first/DUPELST.TXT");
  std::string search = testutil::readfile(board.at("fdsearch.ctl"));
  std::string once = testutil::readfile(expectedpath("first/fdsearch.ctl"));
  EXPECT_EQ(search, once + once);
  checklinenumbers(both);
}

TEST(Run, ListingWithoutLastLineEndGetsOneAndLosesItsCtrlZ) {
  Board board;
  writefile(board.at("cdrive/LISTS/FILES.TXT"), "Old listing\r\nlast line\x1A");
  ASSERT_EQ(board.run(), 0);
  std::string listing = board.listing();
  ASSERT_EQ(listing.substr(0, 24), "Old listing\r\nlast line\r\n");
  compare(listing, "ctrlz/FILES.TXT");
  checklinenumbers(listing);
}

TEST(Run, MissingAreaFileEndsBothPassesWithStatusOne) {
  Board board;
  std::remove(board.at("cdrive/PB/FILECFG.PRO").c_str());
  EXPECT_EQ(board.run(), 1);
  compare(board.listing(), "noareas/FILES.TXT");
  EXPECT_NE(board.console().find("FILECFG.PRO not found\n"), std::string::npos);
}

}  // namespace
