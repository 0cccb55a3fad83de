// FILECFG naming the text form of the areas in place of FILECFG.PRO: a run
// lists the same as from the file velkaro-areas builds of it, and a mistake
// in the text ends the run before any output changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "areas/textform.h"
#include "areastool/areastool.h"
#include "tests/board.h"
#include "tests/testutil.h"

namespace {

using testutil::readfile;
using testutil::writefile;

// A board works on copies of these files, so the demo folder in the source tree stays as it is.
std::string demofile(const std::string& name) { return std::string(VELKARO_SOURCE_DIR) + "/demo/" + name; }

// The demo board as demo/run-demo.sh makes it, with fixed dates; `filecfg`
// is the area file's DOS path. Its FILECFG.PRO is built from demo/areas.txt,
// which lies beside it as AREAS.TXT.
class DemoBoard {
 public:
  // Both area files are put on the board whatever `filecfg` says. Two boards then differ only in
  // the FILECFG line of VELKARO.DEF, and a difference in their outputs comes from the form of the
  // area file.
  explicit DemoBoard(const std::string& filecfg) {
    // This makes drive_c as well, which the copy below needs: a recursive copy creates bbs itself,
    // but not the folders above it.
    testutil::makedirs(at("drive_c/lists"));
    std::filesystem::copy(testutil::hostpath(demofile("board/bbs")), testutil::hostpath(at("drive_c/bbs")),
                          std::filesystem::copy_options::recursive);
    writefile(at("drive_c/pb/AREAS.TXT"), readfile(demofile("areas.txt")));
    std::ostringstream out, err;
    // The tool is called in this process and reads the text just copied; if it fails, its own
    // message is shown with the failure.
    EXPECT_EQ(areastool::run({"build", at("drive_c/pb/AREAS.TXT"), at("drive_c/pb/FILECFG.PRO")}, fs_, out, err),
              0)
        << err.str();
    // Against the clock of 2026-12-16 and NEWDAYS 14, MONKEY.ZIP is 10 days old and DUKE3D.ZIP 20,
    // so they lie on either side of the limit; TIMEWARP.ZIP is dated 30 days ahead.
    struct boardfile {
      const char* path;
      size_t size;
      int year, month, day;
    } files[] = {{"games/DOOM2.ZIP", 2394102, 2026, 12, 13},  {"games/TETRIS.ZIP", 48210, 2025, 11, 11},
                 {"games/PACMAN.ZIP", 91877, 2024, 12, 16},  {"games/MONKEY.ZIP", 1731546, 2026, 12, 6},
                 {"games/ELITE_2.ZIP", 702448, 2026, 12, 16}, {"games/DUKE3D.ZIP", 5931212, 2026, 11, 26},
                 {"games/NODESC.ZIP", 12000, 2026, 12, 11},  {"tools/PKZ204G.EXE", 202574, 2024, 3, 22},
                 {"tools/LIST_90.ZIP", 87203, 2026, 12, 15}, {"tools/UUCODE.ZIP", 19230, 2026, 10, 17},
                 {"upload/STARTREK.ZIP", 340112, 2026, 12, 14}, {"upload/MODEM.TXT", 8812, 2026, 12, 15},
                 {"upload/TIMEWARP.ZIP", 1024, 2027, 1, 15},  {"adult/SECRET.ZIP", 1000, 2026, 12, 13},
                 {"sysop/BACKUP.ARJ", 1000, 2026, 12, 13}};
    for (const boardfile& file : files) {
      std::string path = at("drive_c/bbs/" + std::string(file.path));
      writefile(path, std::string(file.size, 'x'));
      // The date is set after the bytes are written, since writing gives a file the current time.
      testutil::settime(path, testutil::localnoon(file.year, file.month, file.day));
    }
    writefile(at("VELKARO.DEF"),
              "OUTPUT      C:\\LISTS\\FILES.TXT\r\n"
              "NEWFIL      C:\\LISTS\\NEWFILES.TXT\r\n"
              "FILECFG     " + filecfg + "\r\n"
              "!FILEFLAGS  X\r\n"
              "FILEFLAGS   AB\r\n"
              "FILEACCESS  100\r\n"
              "NEWDAYS     14\r\n"
              "LOSTTEXT    Keine_Beschreibung_vorhanden\r\n"
              "DRIVE_C     drive_c\r\n"
              "HTMLDIR     C:\\WWW\\FILES\r\n"
              "HTMLTITLE   Hafen & Deich BBS, Hamburg\r\n");
  }

  int run() {
    testutil::CapturingConsole console;
    // The date counts years from 1900 and months from 0, so {126, 11, 16} is 2026-12-16.
    int status = testutil::runprogram(dir_.path(), fs_, console, {126, 11, 16}, {"VELKARO.DEF"});
    console_ = console.text();
    return status;
  }
  const std::string& console() const { return console_; }
  std::string at(const std::string& name) const { return dir_.at(name); }

  // Every file the run writes, by its path in the board: the lists, the
  // catalogue, the search control file and the web site with its record.
  std::map<std::string, std::string> outputs() const {
    std::map<std::string, std::string> files;
    // These two are picked by name because VELKARO.DEF lies in the same folder and differs from
    // board to board.
    for (const char* name : {"DUPELST.TXT", "fdsearch.ctl"})
      if (std::filesystem::exists(testutil::hostpath(at(name)))) files[name] = readfile(at(name));
    for (const char* folder : {"drive_c/lists", "drive_c/WWW"}) {
      // The iterator below throws on a folder that isn't there, as WWW is before a run has made
      // the site.
      if (!std::filesystem::exists(testutil::hostpath(at(folder)))) continue;
      // Keys are paths relative to the board with forward slashes, so the maps of two boards in
      // different temporary folders can be compared directly.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(testutil::hostpath(at(folder))))
        if (entry.is_regular_file())
          files[std::filesystem::relative(entry.path(), testutil::hostpath(dir_.path())).generic_string()] =
              readfile(entry.path().string());
    }
    return files;
  }

 private:
  testutil::TempDir dir_;
  host::HostFs fs_;
  std::string console_;
};

TEST(AreaText, TheDemoBoardListsTheSameFromItsTextAsFromTheFileBuilt) {
  DemoBoard fromfile("C:\\PB\\FILECFG.PRO");
  DemoBoard fromtext("C:\\PB\\AREAS.TXT");
  // The second run starts with the first one's outputs in place, so replacing existing files is
  // compared too, not just creating them.
  for (int run = 1; run <= 2; ++run) {
    ASSERT_EQ(fromfile.run(), 0) << fromfile.console();
    ASSERT_EQ(fromtext.run(), 0) << fromtext.console();
    EXPECT_EQ(fromtext.console(), fromfile.console()) << "run " << run;
    auto expected = fromfile.outputs();
    // Two maps that lack the same file would still be equal, so the main outputs are first checked
    // to be there.
    for (const char* name : {"DUPELST.TXT", "fdsearch.ctl", "drive_c/lists/FILES.TXT", "drive_c/lists/NEWFILES.TXT",
                             "drive_c/WWW/FILES/index.html", "drive_c/WWW/FILES/area-4.html"})
      EXPECT_TRUE(expected.contains(name)) << name;
    EXPECT_EQ(fromtext.outputs(), expected) << "run " << run;
  }
}

// A good run comes first, so that there are real outputs which the failing run could damage.
TEST(AreaText, AMistakeEndsTheRunNamingItsLineAndChangesNoOutput) {
  DemoBoard board("C:\\PB\\AREAS.TXT");
  ASSERT_EQ(board.run(), 0) << board.console();
  auto before = board.outputs();
  std::string text = readfile(board.at("drive_c/pb/AREAS.TXT"));
  size_t level = text.find("level     20\n");
  ASSERT_NE(level, std::string::npos);
  // The letter O takes the place of the digit 0. The 12 characters replaced are the key, its five
  // blanks and the two digits; the newline stays, so line numbers don't move.
  text.replace(level, 12, "level     2O");
  int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(level), '\n'));
  writefile(board.at("drive_c/pb/AREAS.TXT"), text);
  EXPECT_EQ(board.run(), 1);
  // The text is looked for as one string, so the note that no output was changed has to follow the
  // reason directly.
  EXPECT_NE(board.console().find("Fehler in C:\\PB\\AREAS.TXT (FILECFG), Zeile " + std::to_string(line) +
                                 ": the level is a number from 0 to 65535\n"
                                 "Keine Ausgabedatei wurde veraendert.\n"),
            std::string::npos)
      << board.console();
  EXPECT_EQ(board.outputs(), before);
}

// The form is told by content: records hold NUL bytes, the text none, so a
// text whose length is a whole number of records is still text, and a file
// without a byte gives no areas either way.
TEST(AreaText, TheFormIsToldByTheNulBytesOfRecords) {
  testutil::Board board(testutil::Board::where::memory);
  std::string records = board.read(board.at("cdrive/PB/FILECFG.PRO"));
  std::vector<areas::arearec> areas;
  // Steps through the file one whole record at a time, empty slot included, so that the text
  // describes the same areas in the same order.
  for (size_t at = 0; at < records.size(); at += areas::kRecordSize)
    areas.push_back(areas::decodearea(std::string_view(records).substr(at, areas::kRecordSize)));
  // Converted before the length is measured, since a character above 127 takes more than one byte
  // in UTF-8.
  std::string text = host::cp437toutf8(areas::writesource(areas));
  // The added line is '#', the padding and a newline, so two bytes are counted beside the padding.
  // With records of 100 bytes and a text of 250, (200 - 2 - 50) % 100 is 48, and 250 + 1 + 48 + 1
  // is 300. Twice the record size keeps the unsigned subtraction from wrapping when the remainder
  // is 99.
  size_t padding = (2 * areas::kRecordSize - 2 - text.size() % areas::kRecordSize) % areas::kRecordSize;
  text.append(1, '#').append(padding, '-').append(1, '\n');
  ASSERT_EQ(text.size() % areas::kRecordSize, 0u);

  ASSERT_EQ(board.run(), 0) << board.console();
  std::string fromfile = board.listing();
  // Emptied so that a listing left by the first run can't pass for the second run's.
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "");
  board.write(board.at("cdrive/PB/AREAS.TXT"), text);
  board.setfirst("FILECFG C:\\PB\\AREAS.TXT");
  ASSERT_EQ(board.run(), 0) << board.console();
  EXPECT_EQ(board.listing(), fromfile);

  // Each pass puts its FILECFG line above the earlier ones, and the first line wins, so the second
  // pass reads AREAS.TXT although the line for FILECFG.PRO is still there.
  for (const char* name : {"FILECFG.PRO", "AREAS.TXT"}) {
    board.write(board.at("cdrive/LISTS/FILES.TXT"), "");
    board.write(board.at(std::string("cdrive/PB/") + name), "");
    board.setfirst("FILECFG C:\\PB\\" + std::string(name));
    EXPECT_EQ(board.run(), 0) << name << board.console();
    EXPECT_EQ(board.listing().find("Line: ="), std::string::npos) << name;
    EXPECT_NE(board.listing().find("Total Files: 0 "), std::string::npos) << name;
  }
}

}  // namespace
