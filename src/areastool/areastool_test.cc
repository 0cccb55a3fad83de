#include "areastool/areastool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "areas/arearec.h"
#include "areas/textform.h"
#include "host/format.h"
#include "tests/testutil.h"

namespace areastool {
namespace {

using testutil::readfile;
using testutil::writefile;

struct ToolResult {
  int status;
  std::string out;
  std::string err;
};

ToolResult runtool(const std::vector<std::string>& args) {
  host::HostFs fs;
  std::ostringstream out, err;
  int status = areastool::run(args, fs, out, err);
  return {status, out.str(), err.str()};
}

areas::arearec area(std::string name, std::string listpath, std::string filepath, uint16_t level,
                    uint32_t flags) {
  areas::arearec record;
  record.name = std::move(name);
  record.listpath = std::move(listpath);
  record.filepath = std::move(filepath);
  record.level = level;
  record.flags = flags;
  return record;
}

TEST(AreaSource, BuildOfDumpGivesTheSameFileByteForByte) {
  std::vector<areas::arearec> records = {
      area("Spiele", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 10, 0x80000001),
      area("", "C:\\OLD\\FILES.BBS", "", 7, 0x40),  // an empty slot that still holds data
      area(" blank\tat both ends ", "\"quoted\" and \\ back", "ctrl\x01\x7F\r\nbytes", 65535,
           0xFFFFFFFF),
      area("Gr\x81\xE1" "e # not a comment", std::string(80, 'L'), "#", 0, 0),
  };
  records[0].reserved = {1, 2, 3, 0, 0xFF};
  records[1].reserved[19] = 0x80;
  std::string original;
  for (const areas::arearec& record : records) original += areas::encodearea(record);

  testutil::TempDir dir;
  writefile(dir.at("FILECFG.PRO"), original);
  ToolResult dumped = runtool({"dump", dir.at("FILECFG.PRO")});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  writefile(dir.at("areas.txt"), dumped.out);
  ToolResult built = runtool({"build", dir.at("areas.txt"), dir.at("REBUILT.PRO")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(readfile(dir.at("REBUILT.PRO")), original);
  EXPECT_FALSE(std::filesystem::exists(dir.at("REBUILT.PRO.new")));

  // A short tail is told about and left out of the dump.
  writefile(dir.at("FILECFG.PRO"), original + "tail");
  ToolResult tailed = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_EQ(tailed.out, dumped.out);
  EXPECT_NE(tailed.err.find("the last 4 bytes are no whole record"), std::string::npos) << tailed.err;
}

TEST(AreaSource, ReadsTheDocumentedForm) {
  areas::parsedsource parsed = areas::parsesource(
      "# comment\r\n"
      "name   Spiele f\x81r DOS \r\n"
      "  listpath\tC:\\BBS\\GAMES\\FILES.BBS\r\n"
      "filepath\r\n"
      "# a comment inside a block\r\n"
      "flags  6A\r\n"
      "level 10\r\n"
      " \t\r\n"
      "empty\r\n"
      "level 3\n"
      "reserved 00112233445566778899 aabbccddeeff00112233\n"
      "\n\n"
      "name \"  x\\\"\\x09\"\n");
  ASSERT_FALSE(parsed.error) << parsed.error->message;
  ASSERT_EQ(parsed.records.size(), 3u);
  const areas::arearec& games = parsed.records[0];
  EXPECT_EQ(games.name, "Spiele f\x81r DOS");
  EXPECT_EQ(games.listpath, "C:\\BBS\\GAMES\\FILES.BBS");
  EXPECT_EQ(games.filepath, "");
  EXPECT_EQ(games.level, 10);
  EXPECT_EQ(games.flags, 0x80000001u);
  EXPECT_EQ(parsed.records[1].name, "");
  EXPECT_EQ(parsed.records[1].level, 3);
  EXPECT_EQ(parsed.records[1].reserved[1], 0x11);
  EXPECT_EQ(parsed.records[1].reserved[19], 0x33);
  EXPECT_EQ(parsed.records[2].name, "  x\"\t");
}

TEST(AreaSource, MalformedSourceNamesItsLineAndWritesNothing) {
  struct Case {
    std::string source;
    int line;
    const char* says;
  } cases[] = {
      {"name A\nlevle 3\n", 2, "unknown key \"levle\""},
      {"name A\nlevel 65536\n", 2, "0 to 65535"},
      {"name A\nlevel -1\n", 2, "0 to 65535"},
      {"name A\nflags Ab\n", 2, "\"b\" is no flag letter"},
      {"name A\n\n# no name here\nlevel 3\nflags A\n", 4, "neither \"name\" nor \"empty\""},
      {"name A\nlevel 1\nlevel 2\n", 3, "already has \"level\" on line 2"},
      {"empty\nname B\n", 2, "already has \"name\" on line 1"},
      {"name\n", 1, "write \"empty\""},
      {"empty yes\n", 1, "takes no value"},
      {"name " + std::string(81, 'x') + "\n", 1, "81 bytes"},
      {"name \"x\\x00y\"\n", 1, "NUL"},
      {"name \"open\n", 1, "missing closing quote"},
      {"name \"a\\q\"\n", 1, "unknown escape"},
      {"name A\nreserved 0011\n", 2, "40 hex digits"},
      {"name A\r\n\r\nname B\r\nlevel x\r\n", 4, "0 to 65535"},
      {"name A\nname Caf\xE9\n", 2, "not UTF-8 (0xE9)"},            // Latin-1, not UTF-8
      {"name A\n\nname \xE2\x82\xAC uro\n", 3, "\"\xE2\x82\xAC\", a character"},  // the euro sign
  };
  testutil::TempDir dir;
  writefile(dir.at("FILECFG.PRO"), "old");
  for (const Case& c : cases) {
    writefile(dir.at("areas.txt"), c.source);
    ToolResult result = runtool({"build", dir.at("areas.txt"), dir.at("FILECFG.PRO")});
    EXPECT_EQ(result.status, 1) << c.source;
    std::string where = "areas.txt:" + std::to_string(c.line) + ": ";
    EXPECT_NE(result.err.find(where), std::string::npos) << c.source << "\n" << result.err;
    EXPECT_NE(result.err.find(c.says), std::string::npos) << c.source << "\n" << result.err;
    EXPECT_EQ(readfile(dir.at("FILECFG.PRO")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.at("FILECFG.PRO.new")));
  }
}

TEST(AreaSource, TextIsUtf8AndRecordsAreCodePage437) {
  testutil::TempDir dir;
  writefile(dir.at("areas.txt"), "name Spiele f\xC3\xBCr DOS \xE2\x96\x91\n");  // "für", "░"
  ToolResult built = runtool({"build", dir.at("areas.txt"), dir.at("FILECFG.PRO")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(built.out, dir.at("FILECFG.PRO") + ": 1 area record\n");
  EXPECT_EQ(areas::decodearea(readfile(dir.at("FILECFG.PRO"))).name, "Spiele f\x81r DOS \xB0");
  ToolResult dumped = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_NE(dumped.out.find("name      Spiele f\xC3\xBCr DOS \xE2\x96\x91\n"), std::string::npos) << dumped.out;
}

TEST(AreaTool, ADosPathIsNoTarget) {
  if (host::kDriveLetters) GTEST_SKIP() << "DOS paths are the host's own here";
  testutil::TempDir dir;
  writefile(dir.at("areas.txt"), "name A\n");
  testutil::InDir here(dir.path());
  for (const char* target : {"C:\\PB\\FILECFG.PRO", "c:FILECFG.PRO", "PB\\FILECFG.PRO"}) {
    ToolResult result = runtool({"build", "areas.txt", target});
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_NE(result.err.find("is a DOS path"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.at(target))) << target;
  }
}

TEST(AreaTool, UnknownCommandOrWrongArgumentsGiveUsage) {
  for (std::vector<std::string> args :
       {std::vector<std::string>{}, {"frobnicate"}, {"dump"}, {"build", "only-one"}}) {
    ToolResult result = runtool(args);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Usage: velkaro-areas COMMAND"), std::string::npos);
  }
  ToolResult help = runtool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("check DEFFILE"), std::string::npos);
  ToolResult version = runtool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_NE(version.out.find("velkaro-areas " VELKARO_VERSION "\n"), std::string::npos);
}

constexpr uint32_t kFlagA = 0x80000000;
constexpr uint32_t kFlagB = 0x40000000;
constexpr uint32_t kFlagX = 0x00000100;

// A board with an area for every decision and a description file with
// every way a file can end up with the lost text.
class ToolBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    writefile(dir_.at("VELKARO.DEF"),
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
    writefile(dir_.at("cdrive/PB/FILECFG.PRO"), records + "short");
    std::string games = dir_.at("cdrive/bbs/games/");
    writefile(games + "FILES.BBS",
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
      writefile(games + name, "x");
  }

  ToolResult run(const char* command) {
    testutil::InDir in(dir_.path());
    return runtool({command, "VELKARO.DEF"});
  }

  testutil::TempDir dir_;
};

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
    size_t at = result.out.find(std::string("\n") + row.start);
    ASSERT_NE(at, std::string::npos) << row.start << "\n" << result.out;
    std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(row.verdict)) << line;
  }
  EXPECT_NE(result.out.find("AX      C:\\BBS\\GAMES\\FILES.BBS"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("Laufwerk D: hat keinen Eintrag DRIVE_D in VELKARO.DEF\n"), std::string::npos);
  EXPECT_NE(result.err.find("the last 5 bytes are no whole record"), std::string::npos);
}

TEST_F(ToolBoard, CheckGivesWhyFilesGetTheLostTextAndChangesNothing) {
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
  const char* marker;
  const char* said;  // what check says of it; nullptr for a line that reaches the listing
};

std::vector<LosingLine> losinglines() {
  std::string many;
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
  writefile(games + "MANY.ZIP", "x");
  for (int i = 0; i < 1996; ++i) writefile(games + host::format("Z%05d.BIN", i), "");

  ToolResult result = run("check");
  EXPECT_EQ(result.status, 1);
  std::string listing;
  {
    host::HostFs fs;
    host::CapturingConsole console;
    ASSERT_EQ(testutil::runprogram(dir_.path(), fs, console, {126, 11, 16}, {"VELKARO.DEF"}), 0) << console.text();
    listing = readfile(dir_.at("cdrive/FILES.TXT"));
  }
  for (const LosingLine& line : lines) {
    if (*line.marker == '\0') continue;
    SCOPED_TRACE(line.marker);
    if (line.said) {
      EXPECT_NE(result.out.find(line.said), std::string::npos) << result.out.substr(result.out.size() - 3000);
      EXPECT_EQ(listing.find(line.marker), std::string::npos);
    } else {
      EXPECT_EQ(result.out.find(line.marker), std::string::npos);
      EXPECT_NE(listing.find(line.marker), std::string::npos);
    }
  }
  EXPECT_NE(result.out.find("5 files beyond the 2000 of an area are left out: Z01991.BIN Z01992.BIN Z01993.BIN "
                            "Z01994.BIN Z01995.BIN"),
            std::string::npos);
  EXPECT_EQ(listing.find("Z01995.BIN"), std::string::npos);
  EXPECT_NE(result.out.find("1 file loses words; 1 line is longer than 255 characters; 1 description is cut; "
                            "5 files are left out beyond 2000; 2 entry lines name no file; "
                            "8 other lines don't reach the listing;"),
            std::string::npos)
      << result.out.substr(result.out.rfind("\n\n"));
}

// A board of one drive C: whose areas are `records` (their flags must
// carry A); the folder of its definition file.
void smallboard(const testutil::TempDir& dir, const std::string& records) {
  writefile(dir.at("VELKARO.DEF"),
            "OUTPUT C:\\FILES.TXT\r\nNEWFIL C:\\NEW.TXT\r\nFILECFG C:\\FILECFG.PRO\r\n!FILEFLAGS X\r\n"
            "FILEFLAGS A\r\nFILEACCESS 100\r\nNEWDAYS 7\r\nLOSTTEXT None\r\nDRIVE_C cdrive\r\n");
  writefile(dir.at("cdrive/FILECFG.PRO"), records);
}

TEST(AreaToolList, ColumnsFitTheLongestName) {
  testutil::TempDir dir;
  std::string longname(40, 'N');
  smallboard(dir, testutil::arearecord(longname, "C:\\A\\FILES.BBS", "C:\\A\\", 0, kFlagA) +
                      testutil::arearecord("Short", "C:\\B\\FILES.BBS", "C:\\B\\", 0, kFlagA));
  testutil::InDir in(dir.path());
  ToolResult result = runtool({"list", "VELKARO.DEF"});
  ASSERT_EQ(result.status, 0) << result.err;
  auto line = [&](const char* start) {
    size_t at = result.out.find(start);
    EXPECT_NE(at, std::string::npos) << start << "\n" << result.out;
    return at == std::string::npos ? std::string() : result.out.substr(at, result.out.find('\n', at) - at);
  };
  std::string head = line(" No.  Name"), first = line("   1  NNN"), second = line("   2  Short");
  EXPECT_EQ(first.find("C:\\A\\FILES.BBS"), head.find("Listpath")) << result.out;
  EXPECT_EQ(second.find("C:\\B\\FILES.BBS"), head.find("Listpath")) << result.out;
  EXPECT_EQ(first.find("yes;"), head.find("Listed")) << result.out;
}

// Control bytes from FILECFG.PRO reach no terminal: list and check show
// them as velkaro's messages do, and the columns stay in line.
TEST(AreaToolList, ControlBytesAreShownEscaped) {
  testutil::TempDir dir;
  smallboard(dir, testutil::arearecord("Evil\x1B[2J", "C:\\A\x07\\FILES.BBS", "C:\\A\x07\\", 0, kFlagA) +
                      testutil::arearecord("Short", "C:\\B\\FILES.BBS", "C:\\B\\", 0, kFlagA));
  testutil::InDir in(dir.path());
  for (const char* command : {"list", "check"}) {
    ToolResult result = runtool({command, "VELKARO.DEF"});
    EXPECT_EQ(result.out.find_first_of("\x1B\x07"), std::string::npos) << command << result.out;
    EXPECT_NE(result.out.find("Evil\\x1B[2J"), std::string::npos) << command << result.out;
    EXPECT_NE(result.out.find("C:\\A\\x07\\"), std::string::npos) << command << result.out;
  }
  ToolResult listed = runtool({"list", "VELKARO.DEF"});
  size_t head = listed.out.find(" No.  Name"), first = listed.out.find("   1  Evil"),
         second = listed.out.find("   2  Short");
  ASSERT_TRUE(head != std::string::npos && first != std::string::npos && second != std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("C:\\A", first) - first, listed.out.find("Listpath", head) - head) << listed.out;
  EXPECT_EQ(listed.out.find("C:\\B", second) - second, listed.out.find("Listpath", head) - head) << listed.out;
}

// A board with every kind of continuation line, a download counter and a
// name alone on its entry line, where every line reaches the listing.
TEST(AreaToolCheck, ACorrectBoardPasses) {
  testutil::TempDir dir;
  smallboard(dir, testutil::arearecord("Games", "C:\\GAMES\\FILES.BBS", "C:\\GAMES\\", 0, kFlagA));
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
  EXPECT_EQ(utf8.status, 1);
  EXPECT_NE(utf8.out.find("  C:\\GAMES\\FILES.BBS is UTF-8 text, which the listing shows as code page 437; convert "
                          "it with\n    iconv -f UTF-8 -t CP437 cdrive/GAMES/FILES.BBS > cdrive/GAMES/FILES.BBS.437 "
                          "&& mv cdrive/GAMES/FILES.BBS.437 cdrive/GAMES/FILES.BBS\n"),
            std::string::npos)
      << utf8.out;
  EXPECT_NE(utf8.out.find("1 description file is UTF-8;"), std::string::npos);
}

TEST_F(ToolBoard, MissingAreaFileOrKeyEndsListWithOneAndCheckWithTwo) {
  std::filesystem::remove(dir_.at("cdrive/PB/FILECFG.PRO"));
  ToolResult noarea = run("list");
  EXPECT_EQ(noarea.status, 1);
  EXPECT_NE(noarea.err.find("FILECFG.PRO not found: C:\\PB\\FILECFG.PRO"), std::string::npos);
  writefile(dir_.at("VELKARO.DEF"), "OUTPUT X\r\n");
  ToolResult nokey = run("check");
  EXPECT_EQ(nokey.status, 2);
  EXPECT_NE(nokey.err.find("Fehler bei lesen von Variable NEWFIL in Def-Datei VELKARO.DEF"),
            std::string::npos);
}

TEST_F(ToolBoard, ListAndCheckReadTheTextFormThatFilecfgNames) {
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
    if (name != std::string::npos) expected.replace(name, 11, "AREAS.TXT");
    EXPECT_EQ(fromtext[i].out, expected) << i;
  }
  writefile(dir_.at("cdrive/PB/AREAS.TXT"), dumped.out + "\nname Late\nflags AQ!\n");
  int line = 2 + static_cast<int>(std::count(dumped.out.begin(), dumped.out.end(), '\n'));
  ToolResult bad = run("list");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("velkaro-areas: C:\\PB\\AREAS.TXT:" + std::to_string(line + 1) +
                         ": \"!\" is no flag letter"),
            std::string::npos)
      << bad.err;
}

}  // namespace
}  // namespace areastool
