// What a run leaves when it can't finish: the outputs as they were.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <functional>
#include <new>

#include "tests/board.h"
#include "tests/boardoutputs.h"
#include "tests/child.h"
#include "tests/forwardingfs.h"
#include "tests/testutil.h"

namespace {

using testutil::Board;
using testutil::Child;

// Every run that ends with status 1 leaves every file as it was, whatever
// the cause and however far it got.
TEST(Outputs, AFailedRunChangesNoOutput) {
  struct Case {
    const char* what;
    std::function<void(Board&)> setup;
    const char* message;
    const char* detail = "";  // the line under it: the host path and the reason
  } cases[] = {
      {"misspelt area file", [](Board& b) { b.setfirst("FILECFG C:\\PB\\FILECFG.PRP"); }, "FILECFG.PRO not found\n",
       "cdrive/PB/FILECFG.PRP: No such file or directory\n"},
      {"fdsearch.ctl a folder",
       [](Board& b) {
         ASSERT_TRUE(b.fs().remove(b.at("fdsearch.ctl")).ok);
         ASSERT_TRUE(b.fs().makefolders(b.at("fdsearch.ctl")).ok);
       },
       "FDSEARCH.CTL kann nicht geoeffnet werden \n", "/fdsearch.ctl: Is a directory\n"},
      {"level not a number", [](Board& b) { b.setfirst("FILEACCESS lots"); }, "Ungueltiger Wert lots fuer FILEACCESS"},
      {"level too high", [](Board& b) { b.setfirst("FILEACCESS 65536"); }, "Ungueltiger Wert 65536 fuer FILEACCESS"},
      {"level negative", [](Board& b) { b.setfirst("FILEACCESS -1"); }, "Ungueltiger Wert -1 fuer FILEACCESS"},
      {"days not a number", [](Board& b) { b.setfirst("NEWDAYS two_weeks"); }, "Ungueltiger Wert two_weeks fuer NEWDAYS"},
      {"days with letters", [](Board& b) { b.setfirst("NEWDAYS 12xyz"); }, "Ungueltiger Wert 12xyz fuer NEWDAYS"},
      {"zip copies neither yes nor no", [](Board& b) { b.setfirst("ZIPCOPY JA"); },
       "Ungueltiger Wert JA fuer ZIPCOPY in Def-Datei VELKARO.DEF: erlaubt ist YES oder NO"},
      {"new files over a description file", [](Board& b) { b.setfirst("NEWFIL C:\\BBS\\UTIL\\FILES.BBS"); },
       "NEWFIL und "},
      {"new files over the definition file", [](Board& b) { b.setfirst("NEWFIL VELKARO.DEF"); },
       "NEWFIL und VELKARO.DEF bezeichnen dieselbe Datei"},
      {"listing onto the area file", [](Board& b) { b.setfirst("OUTPUT C:\\PB\\FILECFG.PRO"); },
       "OUTPUT und FILECFG bezeichnen dieselbe Datei"},
      {"new files over fdsearch.ctl", [](Board& b) { b.setfirst("NEWFIL fdsearch.ctl"); },
       "fdsearch.ctl und NEWFIL bezeichnen dieselbe Datei"},
      {"site folder with the sysop's pages",
       [](Board& b) {
         b.setfirst("HTMLDIR C:\\WWW");
         b.write(b.at("cdrive/WWW/index.html"), "the sysop's");
         b.write(b.at("cdrive/WWW/area-007.html"), "the sysop's");
       },
       "Der Ordner C:\\WWW (HTMLDIR) enthaelt area-007.html, das nicht von velkaro stammt",
       "cdrive/WWW/area-007.html: not written by velkaro\n"},
      {"site folder the root", [](Board& b) { b.setfirst("HTMLDIR /"); }, "Der Ordner / (HTMLDIR) enthaelt "},
      {"site folder an area's folder", [](Board& b) { b.setfirst("HTMLDIR C:\\BBS\\EMPTY"); },
       "HTMLDIR und der Ordner von Bereich 5 (C:\\BBS\\EMPTY\\) ueberschneiden sich",
       "cdrive/BBS/EMPTY/: the site's folder is, holds or lies in this folder\n"},
      {"site folder in an area's folder", [](Board& b) { b.setfirst("HTMLDIR C:\\BBS\\EMPTY\\WWW"); },
       "HTMLDIR und der Ordner von Bereich 5 (C:\\BBS\\EMPTY\\) ueberschneiden sich"},
      {"listing named like a page of the site",
       [](Board& b) {
         b.setfirst("HTMLDIR C:\\LISTS");
         b.setfirst("OUTPUT C:\\LISTS\\files.json");
       },
       "OUTPUT und HTMLDIR bezeichnen dieselbe Datei (C:\\LISTS\\files.json)"},
      {"download address not on the web", [](Board& b) { b.setfirst("FILEURL_C ftp://files.example.org/c/"); },
       "Ungueltige Adresse ftp://files.example.org/c/ fuer FILEURL_C in Def-Datei VELKARO.DEF"},
      {"site address without its scheme", [](Board& b) { b.setfirst("HTMLURL bbs.example.org"); },
       "Ungueltige Adresse bbs.example.org fuer HTMLURL"},
      {"listing in a missing folder", [](Board& b) { b.setfirst("OUTPUT C:\\NOWHERE\\FILES.TXT"); },
       "Ausgabedatei C:\\NOWHERE\\FILES.TXT konnte nicht ge\x94" "ffnet werden\n",
       "cdrive/NOWHERE/.velkaro-lock: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Board board(Board::where::memory);
    writeearlieroutputs(board);
    c.setup(board);
    auto before = snapshot(board);
    EXPECT_EQ(board.run(), 1) << c.what;
    EXPECT_NE(board.console().find(c.message), std::string::npos) << c.what << "\n" << board.console();
    EXPECT_NE(board.console().find(c.detail), std::string::npos) << c.what << "\n" << board.console();
    EXPECT_EQ(board.console().find("ready."), std::string::npos) << c.what;
    EXPECT_EQ(snapshot(board), before) << c.what;
  }
}

TEST(Outputs, ADefinitionFileWithAByteOrderMarkIsRead) {
  Board board;
  std::string def = testutil::readfile(board.at("VELKARO.DEF"));
  testutil::writefile(board.at("VELKARO.DEF"), "\xEF\xBB\xBFOUTPUT C:\\LISTS\\FILES.TXT\r\n" + def);
  EXPECT_EQ(board.run(), 0) << board.console();
  EXPECT_EQ(board.listing(), testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/FILES.TXT"));
}

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
TEST(Outputs, ADescriptionFileThatIsNoFileIsNotRead) {
  // A pipe would hold the run, a device feed it without end.
  for (bool pipe : {true, false}) {
    Board board;
    std::string descfile = board.at("cdrive/BBS/UTIL/FILES.BBS");
    std::filesystem::remove(descfile);
    if (pipe)
      ASSERT_EQ(mkfifo(descfile.c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", descfile);
    EXPECT_EQ(board.run(), 0);
    EXPECT_NE(board.listing().find("PKZIP.EXE       42166 93-02-01  No description available"), std::string::npos);
  }
}
#endif  // POSIX

TEST(Outputs, RunningOutOfMemoryIsAMessage) {
  class ExhaustedFs : public testutil::ForwardingFs {
   public:
    using ForwardingFs::ForwardingFs;
    std::optional<host::FileList> listfiles(const std::string&, size_t, const host::FileFilter&) override {
      throw std::bad_alloc();
    }
  };
  Board board(Board::where::memory);
  writeearlieroutputs(board);
  auto before = snapshot(board);
  ExhaustedFs fs(board.fs());
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Zu wenig Speicher"), std::string::npos);
  EXPECT_EQ(snapshot(board), before);
}

// Output into a pipe, as into a log: whole lines, no carriage returns.
TEST(Outputs, ThroughAPipeEveryLineStands) {
  Board board;
  Child child = startrun(board);
  std::string seen;
  EXPECT_EQ(child.finish(seen), 0) << seen;
  EXPECT_EQ(seen.find('\r'), std::string::npos) << seen;
  for (const char* line : {"\nBereich 1 My_Games: ", "\nBereich 8 Gone: Verzeichnis C:\\BBS\\GONE\\ nicht gefunden",
                           "\nGeschrieben: C:\\LISTS\\FILES.TXT, ", "\nready.\n"})
    EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
}

}  // namespace
