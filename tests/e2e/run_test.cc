// Whole runs on small boards with a fixed clock, compared byte for byte with
// expected files under tests/e2e/expected/. Set VELKARO_WRITE_EXPECTED=1 to
// write the files of a changed run there (then read every byte of them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/board.h"
#include "tests/forwardingfs.h"
#include "tests/listingcheck.h"
#include "tests/testutil.h"

namespace {

using testutil::writefile;
using testutil::Board;

// Expected files are found from VELKARO_SOURCE_DIR, so the working directory of the test run plays
// no part here.
std::string expectedpath(const std::string& name) {
  return std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/" + name;
}

void compare(const std::string& actual, const std::string& expectedname) {
  std::string path = expectedpath(expectedname);
  // With the variable set, even to an empty value, the file is written first and then read back,
  // so the EXPECT_EQ below compares `actual` with itself. Such a run records output and doesn't
  // check it.
  if (std::getenv("VELKARO_WRITE_EXPECTED")) writefile(path, actual);
  EXPECT_EQ(actual, testutil::readfile(path)) << expectedname;
}

TEST(Run, FirstRunWritesTheFourFiles) {
  Board board;
  EXPECT_EQ(board.run(), 0);
  compare(board.listing(), "first/FILES.TXT");
  compare(testutil::readfile(board.at("cdrive/LISTS/NEW.TXT")), "first/NEW.TXT");
  compare(testutil::readfile(board.at("DUPELST.TXT")), "first/DUPELST.TXT");
  compare(testutil::readfile(board.at("fdsearch.ctl")), "first/fdsearch.ctl");
  // Counts the lines anew without an expected file, so a wrong number is caught even in a run that
  // has just written its expected files.
  testutil::expectlinenumbers(board.listing());
  compare(board.console(), "first/console.log");
}

// On a terminal the progress overwrites itself; the areas that can't be
// seen and the summary are told all the same.
TEST(Run, OnATerminalProgressOverwritesItself) {
  Board board(true);
  EXPECT_EQ(board.run(), 0);
  const std::string& console = board.console();
  for (const char* shown : {"Read Directory                          \r", "                                                    My_Games\r",
                            "Bereich 3 Sysop only: Level 500",
                            "Bereich 8 Gone: Verzeichnis C:\\BBS\\GONE\\ nicht gefunden",
                            "Dateien:                           8\n", "ready.                                  \r\n"})
    EXPECT_NE(console.find(shown), std::string::npos) << shown << "\n" << console;
  EXPECT_EQ(console.find("Bereich 1 My_Games: 7"), std::string::npos) << console;
}

// With the drive's address every file of the site links to where it is
// downloaded, its folder spelt as the run found it on the disk, and with
// the site's address the feed's links are absolute.
TEST(Run, TheSiteLinksToTheFilesWhereTheyAreServed) {
  Board board;
  std::filesystem::rename(board.at("cdrive/BBS/UTIL"), board.at("cdrive/BBS/Util"));
  writefile(board.at("cdrive/BBS/Util/NEU UND #1.ZIP"), "new");
  board.setfirst("HTMLDIR C:\\WWW\r\nFILEURL_C https://files.example.org/c\r\nHTMLURL http://bbs.example.org/");
  ASSERT_EQ(board.run(), 0) << board.console();
  std::string utilities = testutil::readfile(board.at("cdrive/WWW/area-4.html"));
  EXPECT_NE(utilities.find("<a href=\"https://files.example.org/c/BBS/Util/NEU%20UND%20%231.ZIP\">NEU UND #1<wbr>.ZIP</a>"),
            std::string::npos)
      << utilities;
  EXPECT_NE(utilities.find("<a href=\"https://files.example.org/c/BBS/Util/PKZIP.EXE\">"), std::string::npos);
  std::string feed = testutil::readfile(board.at("cdrive/WWW/new.xml"));
  EXPECT_NE(feed.find("<link rel=\"self\" type=\"application/atom+xml\" href=\"http://bbs.example.org/new.xml\"/>"),
            std::string::npos)
      << feed;
  EXPECT_NE(feed.find("<link rel=\"alternate\" href=\"https://files.example.org/c/BBS/Util/NEU%20UND%20%231.ZIP\"/>"),
            std::string::npos);
  EXPECT_NE(testutil::readfile(board.at("cdrive/WWW/files.json"))
                .find("\"url\":\"https://files.example.org/c/BBS/GAMES/DOOM.ZIP\""),
            std::string::npos);
}

// The zip copies agree with their lists after every run: the listing's
// holds its old bytes (less the Ctrl-Z that the commit takes away, with the
// line end it adds) and every part; each opens with Python's zipfile and
// unzip -t, one member named as its list, dated by the run. The index
// links to them where their drive is served.
TEST(Run, ZipCopiesHoldTheListsAsTheRunLeavesThem) {
  Board board;
  board.setfirst("ZIPCOPY yes\r\nHTMLDIR C:\\WWW\r\nFILEURL_C https://files.example.org/c/");
  writefile(board.at("cdrive/LISTS/FILES.TXT"), "Old listing\r\nlast line\x1A");
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(board.run(), 0) << board.console();
    for (const std::string list : {"cdrive/LISTS/FILES", "cdrive/LISTS/NEW"}) {
      ASSERT_TRUE(std::filesystem::exists(board.at(list + ".ZIP"))) << list;
#ifdef VELKARO_PYTHON
      std::string command = std::string(VELKARO_PYTHON) + " " VELKARO_SOURCE_DIR "/tests/zip/zipcheck.py --zip '" +
                            board.at(list + ".ZIP") + "' --list '" + board.at(list + ".TXT") + "' --date 2026-12-16";
      EXPECT_EQ(std::system(command.c_str()), 0) << command;
#endif
    }
  }
  EXPECT_NE(board.console().find("C:\\WWW, C:\\LISTS\\FILES.ZIP, C:\\LISTS\\NEW.ZIP\n"), std::string::npos)
      << board.console();
  EXPECT_NE(testutil::readfile(board.at("cdrive/WWW/index.html"))
                .find("<a href=\"https://files.example.org/c/LISTS/FILES.ZIP\">FILES.ZIP</a> "
                      "<a href=\"https://files.example.org/c/LISTS/NEW.ZIP\">NEW.ZIP</a></nav>"),
            std::string::npos);
}

// A path that names a file is no area folder either.
TEST(Run, AnAreaFolderThatIsAFileIsNotFound) {
  Board board;
  // The board has nothing at this path by itself. The empty file has to give the same message as a
  // missing folder, and the run still returns 0.
  testutil::writefile(board.at("cdrive/BBS/GONE"), "");
  EXPECT_EQ(board.run(), 0);
  EXPECT_NE(board.console().find("Bereich 8 Gone: Verzeichnis C:\\BBS\\GONE\\ nicht gefunden"), std::string::npos)
      << board.console();
}

// A folder that exists but can't be read, as one of another user's.
class DeniedFolderFs : public testutil::ForwardingFs {
 public:
  DeniedFolderFs(host::Fs& target, std::string denied) : ForwardingFs(target), denied_(std::move(denied)) {}
  std::optional<host::FileList> listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) override {
    if (dir.find(denied_) != std::string::npos) return std::nullopt;
    return ForwardingFs::listfiles(dir, keep, take);
  }
  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override {
    if (path.find(denied_) == std::string::npos) return ForwardingFs::openread(path, status);
    if (status) *status = host::Status::failure("Permission denied");
    return nullptr;
  }

 private:
  std::string denied_;
};

// What the lists lose is said area by area, counted in the summary and in
// the warnings at the end; STRICT YES makes the warnings the exit status.
TEST(Run, SaysWhatTheListsLose) {
  for (bool strict : {false, true}) {
    Board board(Board::where::memory);
    if (strict) board.setfirst("STRICT YES");
    board.setfirst("LOSTTEXT No description");
    ASSERT_TRUE(board.fs().remove(board.at("cdrive/BBS/UTIL/FILES.BBS")).ok);
    DeniedFolderFs fs(board.fs(), "BBS/EMPTY");
    EXPECT_EQ(board.run(fs), strict ? 2 : 0);
    for (const char* said : {
             "VELKARO.DEF, Zeile 1: LOSTTEXT nimmt ein Wort: es gilt \"No\", \"description\" wird nicht gelesen; "
             "Leerzeichen werden als _ geschrieben\n",
             "Bereich 1 My_Games: 4 Dateien mit LOSTTEXT statt Beschreibung; warum, sagt velkaro-areas check\n",
             "Bereich 4 Utilities: Beschreibungsdatei c:\\bbs\\util\\files.bbs nicht lesbar\n"
             "  cdrive/BBS/UTIL/files.bbs: No such file or directory\n",
             "Bereich 4 Utilities: 1 Datei mit LOSTTEXT statt Beschreibung; warum, sagt velkaro-areas check\n",
             "Bereich 5 Empty area: Verzeichnis C:\\BBS\\EMPTY\\ nicht lesbar\n"
             "  cdrive/BBS/EMPTY/: Permission denied\n",
             "Bereich 7 Not flagged: keins der Flags aus FILEFLAGS A, nicht gelistet\n",
             "Bereiche nicht verf\x81gbar:          2\nBereiche nicht gelistet:           3\n",
             "Dateien mit LOSTTEXT:              5\n", "Fertig mit 7 Warnungen.\nready.\n"})
      EXPECT_NE(board.console().find(said), std::string::npos) << said << "\n" << board.console();
  }
}

TEST(Run, SecondRunContinuesTheListing) {
  Board board;
  ASSERT_EQ(board.run(), 0);
  std::string first = board.listing();
  ASSERT_EQ(board.run(), 0);
  std::string both = board.listing();
  // Has to be an ASSERT: only when the first listing is known to be a prefix is
  // substr(first.size()) below in range and really the second run's part.
  ASSERT_EQ(both.substr(0, first.size()), first);
  compare(both.substr(first.size()), "second/part.TXT");
  // NEW.TXT and DUPELST.TXT must look as they do after one run, whereas fdsearch.ctl grows by a
  // second copy of the same text.
  compare(testutil::readfile(board.at("cdrive/LISTS/NEW.TXT")), "first/NEW.TXT");
  compare(testutil::readfile(board.at("DUPELST.TXT")), "first/DUPELST.TXT");
  std::string search = testutil::readfile(board.at("fdsearch.ctl"));
  std::string once = testutil::readfile(expectedpath("first/fdsearch.ctl"));
  EXPECT_EQ(search, once + once);
  // Checked over both parts at once, so the titles of the second part have to count the lines of
  // the first.
  testutil::expectlinenumbers(both);
}

// With APPEND NO every run's listing and fdsearch.ctl are its own alone,
// line numbers from 1, over what an earlier run appended to.
TEST(Run, AppendNoReplacesTheListingAndTheSearchControl) {
  Board board;
  ASSERT_EQ(board.run(), 0);
  ASSERT_EQ(board.run(), 0);
  board.setfirst("APPEND NO");
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(board.run(), 0) << board.console();
    compare(board.listing(), "first/FILES.TXT");
    compare(testutil::readfile(board.at("fdsearch.ctl")), "first/fdsearch.ctl");
    compare(testutil::readfile(board.at("DUPELST.TXT")), "first/DUPELST.TXT");
  }
  // No temporary file or backup stays.
  for (const char* folder : {"", "cdrive/LISTS"})
    for (const auto& entry : std::filesystem::directory_iterator(board.at(folder))) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == ".velkaro-lock" || name.find("velkaro") == std::string::npos) << name;
    }
}

TEST(Run, OptionsAnswerWithoutTouchingTheBoard) {
  struct Case {
    const char* arg;
    int status;
    const char* says;
  } cases[] = {{"--version", 0, "velkaro " VELKARO_VERSION "\n"},
               {"--help", 0, "Usage: VELKARO DEFFILE\n"},
               {"-h", 0, "Usage: VELKARO DEFFILE\n"},
               {"--bogus", 1, "Unbekannte Option --bogus\n\nUsage: VELKARO DEFFILE\n"}};
  for (const Case& c : cases) {
    // A fresh board for each option, so that no file left by one case can decide the next.
    Board board;
    host::HostFs fs;
    EXPECT_EQ(board.run(fs, {c.arg}), c.status) << c.arg;
    EXPECT_NE(board.console().find(c.says), std::string::npos) << c.arg << board.console();
    // A real run writes DUPELST.TXT, as the first test expects, so its absence shows that the
    // option ended the program before the work began.
    EXPECT_FALSE(std::filesystem::exists(board.at("DUPELST.TXT"))) << c.arg;
  }
}

TEST(Run, ListingWithoutLastLineEndGetsOneAndLosesItsCtrlZ) {
  Board board;
  writefile(board.at("cdrive/LISTS/FILES.TXT"), "Old listing\r\nlast line\x1A");
  ASSERT_EQ(board.run(), 0);
  std::string listing = board.listing();
  // 24 is 11 + 2 for the first line and 9 + 2 for the second: the \r\n now starts at offset 22,
  // where the Ctrl-Z stood.
  ASSERT_EQ(listing.substr(0, 24), "Old listing\r\nlast line\r\n");
  compare(listing, "ctrlz/FILES.TXT");
  testutil::expectlinenumbers(listing);
}

}  // namespace

