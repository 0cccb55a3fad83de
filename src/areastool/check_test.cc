/*
 * Runs the check command on small boards and compares its report with what must reach the file
 * listing. One test pins the whole report, one holds a table of description lines against both the
 * report and the listing of a program run on the same board, and one shows that a correct board
 * passes. In the table test the order of the lines matters, since the expected messages quote line
 * numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "areastool/tooltest.h"
#include "host/format.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using testutil::readfile;
using testutil::writefile;
using tooltest::kFlagA;
using tooltest::runtool;
using tooltest::smallboard;
using tooltest::ToolBoard;
using tooltest::ToolResult;

TEST_F(ToolBoard, CheckGivesWhyFilesGetTheLostTextAndChangesNothing) {
  // Takes in the path of every entry as well as the content of the regular files, so a new file or
  // directory, even an empty one, shows up as a change.
  auto snapshot = [&] {
    std::string all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
      all += entry.path().string() + "\n";
      if (entry.is_regular_file()) all += readfile(entry.path().string()) + "\n";
    }
    return all;
  };
  std::string before = snapshot();
  ToolResult result = run("check");
  ASSERT_EQ(result.status, 1) << result.err;  // something is lost, as diff and grep say it
  EXPECT_EQ(snapshot(), before);
  // Compared whole, so the order counts too: within an area come the files by name, then the stray
  // lines by number. Areas 2 to 5 have no heading because check passes over areas that aren't
  // listed but still counts them in the numbering. CASE.ZIP counts twice, once as a file with the
  // lost text and once as an entry line that names no file.
  EXPECT_EQ(result.out,
            "Area 1 Games (C:\\BBS\\GAMES\\)\n"
            "  ALONE.ZIP     lost text: entry line 5 holds the name alone, and no continuation line follows\n"
            "  BLANKS.ZIP    lost text: entry line 6 holds the name and blanks only: the lost text and an "
            "empty line come before the continuation lines\n"
            "  Case.zip      lost text: entry line 2 spells it CASE.ZIP; the letter case must "
            "match the directory\n"
            "  MULTI.ZIP     line 4: \"Two\" doesn't reach the listing\n"
            "  NOENTRY.ZIP   lost text: no entry line\n"
            "  TAB.ZIP       lost text: entry line 3 has a tab after the name instead of a blank\n"
            "  line 2    CASE.ZIP      names no file in the directory (the directory has Case.zip)\n"
            "  line 10   GONE.ZIP      names no file in the directory\n"
            "Area 6 Other drive (D:\\FILES\\)\n"
            "  directory: drive has no DRIVE_D key\n"
            "Area 7 Gone (C:\\BBS\\GONE\\)\n"
            "  directory NOT FOUND (cdrive/bbs/GONE/)\n"
            "\n"
            "5 files would get the lost text; 1 file loses words; 0 lines are longer than 255 characters; "
            "0 descriptions are cut; 0 files are left out beyond 2000; 2 entry lines name no file; "
            "0 other lines don't reach the listing; 0 description files are UTF-8; "
            "2 areas miss their directory or description file.\n");
}

// Every case where text of FILES.BBS doesn't reach the listing, each line
// marked by a word of its own.
struct LosingLine {
  std::string text;
  // Searched for in both the report and the listing, so it must not turn up in another line's
  // output. Blank lines have an empty marker and are skipped.
  const char* marker;
  const char* said;  // what check says of it; nullptr for a line that reaches the listing
};

std::vector<LosingLine> losinglines() {
  std::string many;
  // Each line has 13 blanks, 13 characters of "continuation " and 90 letters. Even without the
  // blanks, 40 lines make 4120 characters, more than the 3999 a description holds, so the m24 at
  // the very end is cut off.
  for (int i = 0; i < 40; ++i) many += "\r\n             continuation " + std::string(90, 'c');
  return {
      {"=== m01 Games ===", "m01", "line 1    \"=== m01 Games ===\" belongs to no entry"},
      {"GOOD.ZIP    [02] m02 A fine description", "m02", nullptr},
      {"             m03 thirteen blanks", "m03", nullptr},
      {" +m04 a blank and plus", "m04", nullptr},
      {"+m05 plus", "m05", nullptr},
      {"!m06 bang", "m06", nullptr},
      {"\tm07 a tab", "m07", "line 7    \"\\tm07 a tab\" under GOOD.ZIP (line 2) is no continuation line: "
                            "a continuation line starts with 13 blanks, a blank and '+', or '+' or '!'"},
      {"    m08 four blanks", "m08", "line 8    \"    m08 four blanks\" under GOOD.ZIP (line 2) is no continuation line"},
      {"", "", nullptr},
      {"LEAD.ZIP m10 lead", "m10", nullptr},
      {" | m11 a bar", "m11", "line 11   \" | m11 a bar\" under LEAD.ZIP (line 10) is no continuation line"},
      {"+m12 orphan", "m12", "line 12   \"+m12 orphan\" continues no description: line 11 ended the description "
                             "of LEAD.ZIP"},
      {"GONE.ZIP m13 gone", "GONE.ZIP", "line 13   GONE.ZIP      names no file in the directory (with 1 continuation line)"},
      {"+m14 gone too", "m14", "names no file in the directory (with 1 continuation line)"},
      {"MULTI.ZIP m15 old", "m15", "MULTI.ZIP     line 15 is an earlier entry line: the one on line 16 is used"},
      {"MULTI.ZIP m16 new", "m16", nullptr},
      {"ALONE.ZIP " + std::string(245, 'w') + " m17 end", "m17",
       "ALONE.ZIP     line 17 is longer than 255 characters: its last 8, \" m17 end\", don't reach the listing"},
      {"+m18 after the long line", "m18", "line 18   \"+m18 after the long line\" continues no description: "
                                          "line 17, too long, ended the description of ALONE.ZIP"},
      {"BLANKS.ZIP m19 text", "m19", nullptr},
      {"             m20 more", "m20", nullptr},
      {"TAB.ZIP\tm21 tab after the name", "m21", "TAB.ZIP       line 21: \"m21\" doesn't reach the listing"},
      {"CASE.ZIP m22 spelt otherwise", "CASE.ZIP",
       "line 22   CASE.ZIP      names no file in the directory (the directory has Case.zip)"},
      {"MANY.ZIP m23 first" + many + "m24", "m24", "MANY.ZIP      the description is cut at 3999 characters"},
      {"", "", nullptr},
      {"=== m25 the end ===", "m25", "line 65   \"=== m25 the end ===\" below MANY.ZIP (line 23) belongs to no entry"},
  };
}

// The cases held against the listing of a real run on the same board both
// ways: what check says is lost is not in the listing, and every line it
// doesn't name is there.
TEST_F(ToolBoard, CheckNamesWhatTheListingLoses) {
  const std::vector<LosingLine> lines = losinglines();
  std::string games = dir_.at("cdrive/bbs/games/");
  std::string text;
  for (const LosingLine& line : lines) text += line.text + "\r\n";
  writefile(games + "FILES.BBS", text);
  // Without this file the entry line of MANY.ZIP would be a stray one, and no description would be
  // there to cut.
  writefile(games + "MANY.ZIP", "x");
  // Together with nine other files these make 2005, five more than an area holds. The table takes
  // Z00000 to Z01990, and the last five are left out.
  for (int i = 0; i < 1996; ++i) writefile(games + host::format("Z%05d.BIN", i), "");

  ToolResult result = run("check");
  EXPECT_EQ(result.status, 1);
  std::string listing;
  {
    host::HostFs fs;
    testutil::CapturingConsole console;
    // The program reads the same definition file and directory that check has just read, so its
    // listing shows what is really lost.
    ASSERT_EQ(testutil::runprogram(dir_.path(), fs, console, {126, 11, 16}, {"VELKARO.DEF"}), 0) << console.text();
    listing = readfile(dir_.at("cdrive/FILES.TXT"));
  }
  for (const LosingLine& line : lines) {
    // An empty string is found in any text, so a blank line would fail the tests for absence
    // below.
    if (*line.marker == '\0') continue;
    SCOPED_TRACE(line.marker);
    if (line.said) {
      EXPECT_NE(result.out.find(line.said), std::string::npos) << result.out.substr(result.out.size() - 3000);
      EXPECT_EQ(listing.find(line.marker), std::string::npos);
    } else {
      // A line that reaches the listing must not be complained of either, which guards against
      // false reports.
      EXPECT_EQ(result.out.find(line.marker), std::string::npos);
      EXPECT_NE(listing.find(line.marker), std::string::npos);
    }
  }
  EXPECT_NE(result.out.find("5 files beyond the 2000 of an area are left out: Z01991.BIN Z01992.BIN Z01993.BIN "
                            "Z01994.BIN Z01995.BIN"),
            std::string::npos);
  EXPECT_EQ(listing.find("Z01995.BIN"), std::string::npos);
  // The 8 other lines are m01, m07, m08, m11, m12, m15, m18 and m25. The line m14 isn't among
  // them, as it is told with the stray entry GONE.ZIP, and m17 counts as the long line.
  EXPECT_NE(result.out.find("1 file loses words; 1 line is longer than 255 characters; 1 description is cut; "
                            "5 files are left out beyond 2000; 2 entry lines name no file; "
                            "8 other lines don't reach the listing;"),
            std::string::npos)
      << result.out.substr(result.out.rfind("\n\n"));
}

// A board with every kind of continuation line, a download counter and a
// name alone on its entry line, where every line reaches the listing.
TEST(AreaToolCheck, ACorrectBoardPasses) {
  testutil::TempDir dir;
  smallboard(dir, testutil::arearecord("Games", "C:\\GAMES\\FILES.BBS", "C:\\GAMES\\", 0, kFlagA));
  // The blank line ends the description of DOOM.ZIP without a report, since it holds no text to
  // lose. The counter [03] is left aside when words are compared. The last literal is split after
  // \xE1 because the hex escape would otherwise take the following "e" as one more digit.
  writefile(dir.at("cdrive/GAMES/FILES.BBS"),
            "DOOM.ZIP    [03] Doom, episode one\r\n"
            "             Requires a 386.\r\n"
            " +Knee-deep in the dead.\r\n"
            "+Registered version available\r\n"
            "!Uploaded by the sysop\r\n"
            "\r\n"
            "README\r\n"
            "             The first continuation line gives the text.\r\n"
            "QUAKE.ZIP Gr\x94\xE1" "e: code page 437\r\n");
  // One file for each entry line, so that neither a stray entry nor a file without a description
  // spoils the result.
  for (const char* name : {"DOOM.ZIP", "README", "QUAKE.ZIP"}) writefile(dir.at("cdrive/GAMES/") + name, "x");
  testutil::InDir in(dir.path());
  ToolResult result = runtool({"check", "VELKARO.DEF"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_NE(result.out.find("Area 1 Games (C:\\GAMES\\): every line reaches the listing\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("0 files would get the lost text;"), std::string::npos);

  // The same file saved as UTF-8 is pointed out with the command that
  // converts it.
  writefile(dir.at("cdrive/GAMES/FILES.BBS"), "QUAKE.ZIP Gr\xC3\xB6\xC3\x9F" "e\r\nDOOM.ZIP x\r\nREADME y\r\n");
  ToolResult utf8 = runtool({"check", "VELKARO.DEF"});
  // A UTF-8 description file counts towards the total by itself, so the status is 1 even if no
  // line is lost.
  EXPECT_EQ(utf8.status, 1);
  // The message names the file by its DOS path, but the command uses the host path so that it can
  // be run as it stands. It goes through a second file because a shell empties the target of a
  // redirection before iconv could read it.
  EXPECT_NE(utf8.out.find("  C:\\GAMES\\FILES.BBS is UTF-8 text, which the listing shows as code page 437; convert "
                          "it with\n    iconv -f UTF-8 -t CP437 cdrive/GAMES/FILES.BBS > cdrive/GAMES/FILES.BBS.437 "
                          "&& mv cdrive/GAMES/FILES.BBS.437 cdrive/GAMES/FILES.BBS\n"),
            std::string::npos)
      << utf8.out;
  EXPECT_NE(utf8.out.find("1 description file is UTF-8;"), std::string::npos);
}

}  // namespace
}  // namespace areastool
