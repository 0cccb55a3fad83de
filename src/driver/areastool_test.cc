/*
 * Runs areastool inside the test process on real files in temporary directories and checks its
 * exit status and both output streams. The first tests take area files through dump and build and
 * feed the parser good and bad sources; the next ones cover the command line. ToolBoard then lays
 * out a small board on disk for list and check, and one test sets the report of check against the
 * listing that a real run writes for the same board.
 */
#include "driver/areastool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "areas/arearec.h"
#include "driver/areastool_source.h"
#include "driver/run.h"
#include "host/format.h"
#include "tests/testutil.h"

namespace driver {
namespace {

using testutil::readfile;
using testutil::writefile;

struct ToolResult {
  int status;
  std::string out;
  std::string err;
};

// Works on the host's own file system, so relative paths in `args` or in a definition file follow
// the current directory.
ToolResult runtool(const std::vector<std::string>& args) {
  host::HostFs fs;
  std::ostringstream out, err;
  int status = areastool(args, fs, out, err);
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
  // Each record holds something that a simple text form would lose: data behind an empty name,
  // blanks at both ends, quotes and backslashes, control characters and line ends, the highest
  // level with all flags, a comment sign inside and as a whole value, and a path of the full 80
  // bytes.
  std::vector<areas::arearec> records = {
      area("Spiele", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 10, 0x80000001),
      area("", "C:\\OLD\\FILES.BBS", "", 7, 0x40),  // an empty slot that still holds data
      area(" blank\tat both ends ", "\"quoted\" and \\ back", "ctrl\x01\x7F\r\nbytes", 65535,
           0xFFFFFFFF),
      area("Gr\x81\xE1" "e # not a comment", std::string(80, 'L'), "#", 0, 0),
  };
  // The bytes that have no key of their own must survive too; index 19 is the last of them, so the
  // whole length is covered.
  records[0].unread = {1, 2, 3, 0, 0xFF};
  records[1].unread[19] = 0x80;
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
  // A successful build has renamed its temporary file away.
  EXPECT_FALSE(std::filesystem::exists(dir.at("REBUILT.PRO.new")));

  // A short tail is told about and left out of the dump.
  writefile(dir.at("FILECFG.PRO"), original + "tail");
  // The four extra bytes change only `err`: the dump must equal the one without them.
  ToolResult tailed = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_EQ(tailed.out, dumped.out);
  EXPECT_NE(tailed.err.find("the last 4 bytes are no whole record"), std::string::npos) << tailed.err;
}

TEST(AreaSource, ReadsTheDocumentedForm) {
  // Handed straight to the parser, so the text is in code page 437 and \x81 is one character. It
  // mixes both line ends, tabs and blanks, and indented keys; a comment leaves a block open, while
  // a line of blanks closes it, as does an empty one.
  parsedsource parsed = parsesource(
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
  // A key without a value gives an empty text here, whereas an empty name is refused in favour of
  // "empty".
  EXPECT_EQ(games.filepath, "");
  EXPECT_EQ(games.level, 10);
  // Flags may come in any order: A is the highest bit and 6 the lowest, so "6A" gives 0x80000001.
  EXPECT_EQ(games.flags, 0x80000001u);
  EXPECT_EQ(parsed.records[1].name, "");
  EXPECT_EQ(parsed.records[1].level, 3);
  EXPECT_EQ(parsed.records[1].unread[1], 0x11);
  // The 40 digits may be split by a blank; the last two, 33, land in the last byte.
  EXPECT_EQ(parsed.records[1].unread[19], 0x33);
  // Quotes keep the leading blanks, and the escapes give a quote and a tab.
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
  // Stands for a working area file, which each failed build has to leave as it was, with no
  // temporary file beside it.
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
  // The two bytes C3 BC become 81 in the record and the three bytes E2 96 91 become B0; the dump
  // must give back the UTF-8 form.
  writefile(dir.at("areas.txt"), "name Spiele f\xC3\xBCr DOS \xE2\x96\x91\n");  // "für", "░"
  ToolResult built = runtool({"build", dir.at("areas.txt"), dir.at("FILECFG.PRO")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(areas::decodearea(readfile(dir.at("FILECFG.PRO"))).name, "Spiele f\x81r DOS \xB0");
  ToolResult dumped = runtool({"dump", dir.at("FILECFG.PRO")});
  EXPECT_NE(dumped.out.find("name      Spiele f\xC3\xBCr DOS \xE2\x96\x91\n"), std::string::npos) << dumped.out;
}

TEST(AreaTool, ADosPathIsNoTarget) {
  if (host::kDriveLetters) GTEST_SKIP() << "DOS paths are the host's own here";
  testutil::TempDir dir;
  writefile(dir.at("areas.txt"), "name A\n");
  // A target that was taken for a file name would be created in the current directory, so the test
  // moves into the temporary one first.
  testutil::InDir here(dir.path());
  // A drive with backslashes, a drive in a small letter without any, and a backslash without a
  // drive: each alone must be enough to refuse.
  for (const char* target : {"C:\\PB\\FILECFG.PRO", "c:FILECFG.PRO", "PB\\FILECFG.PRO"}) {
    ToolResult result = runtool({"build", "areas.txt", target});
    EXPECT_EQ(result.status, 1) << target;
    EXPECT_NE(result.err.find("is a DOS path"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.at(target))) << target;
  }
}

TEST(AreaTool, UnknownCommandOrWrongArgumentsGiveUsage) {
  // No argument at all, an unknown command, and two known commands with too few arguments.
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

// Flags run from the highest bit downwards by letter: A is bit 31, B bit 30, and X, the 24th
// letter, bit 8.
constexpr uint32_t kFlagA = 0x80000000;
constexpr uint32_t kFlagB = 0x40000000;
constexpr uint32_t kFlagX = 0x00000100;

// A board with an area for every decision and a description file with
// every way a file can end up with the lost text.
class ToolBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    // An area must have level 100 or less, carry neither Q nor X, and carry A or B. Drive C leads
    // to a folder relative to the current directory, and drive D has no key on purpose.
    writefile(dir_.at("VELKARO.DEF"),
              "OUTPUT C:\\FILES.TXT\r\nNEWFIL C:\\NEW.TXT\r\nFILECFG C:\\PB\\FILECFG.PRO\r\n"
              "!FILEFLAGS QX\r\nFILEFLAGS AB\r\nFILEACCESS 100\r\nNEWDAYS 7\r\n"
              "LOSTTEXT None\r\nDRIVE_C cdrive\r\n");
    // Each record meets one decision. Games sits exactly on level 100 and is still listed, Sysop
    // is one above; Adult has the wanted A but also X, which excludes it; Unflagged has no flag.
    // Other drive and Gone pass the rule, but their directories can't be reached.
    std::string records =
        testutil::arearecord("Games", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 100, kFlagA) +
        testutil::arearecord("", "", "", 0, 0) +
        testutil::arearecord("Sysop", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 101, kFlagA) +
        testutil::arearecord("Adult", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 0, kFlagA | kFlagX) +
        testutil::arearecord("Unflagged", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 0, 0) +
        testutil::arearecord("Other drive", "D:\\FILES.BBS", "D:\\FILES\\", 0, kFlagB) +
        testutil::arearecord("Gone", "C:\\BBS\\GONE\\FILES.BBS", "C:\\BBS\\GONE\\", 0, kFlagB);
    // The tail of 5 bytes is there for the warning that list gives.
    writefile(dir_.at("cdrive/PB/FILECFG.PRO"), records + "short");
    // Written in small letters while the records say \BBS\GAMES\, so that the paths are found only
    // if letter case is ignored.
    std::string games = dir_.at("cdrive/bbs/games/");
    // The tests quote these lines by number, so a new line belongs at the end. ALONE.ZIP and
    // LEAD.ZIP differ only in what follows: another entry after the first, a continuation line
    // after the second, which gives it a text.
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
    // Eight files, the number that list reports; FILES.BBS itself isn't counted. GONE.ZIP is left
    // out and NOENTRY.ZIP has no line, so each side has a name that the other lacks.
    for (const char* name : {"GOOD.ZIP", "Case.zip", "TAB.ZIP", "MULTI.ZIP", "ALONE.ZIP",
                             "BLANKS.ZIP", "LEAD.ZIP", "NOENTRY.ZIP"})
      writefile(games + name, "x");
  }

  ToolResult run(const char* command) {
    // The folder of drive C is relative, so the tool has to run inside the board's directory.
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
    // The line end in front ties the match to the start of a row, so that a name inside a path
    // can't be taken for it.
    size_t at = result.out.find(std::string("\n") + row.start);
    ASSERT_NE(at, std::string::npos) << row.start << "\n" << result.out;
    std::string line = result.out.substr(at + 1, result.out.find('\n', at + 1) - at - 1);
    EXPECT_TRUE(line.ends_with(row.verdict)) << line;
  }
  EXPECT_NE(result.out.find("AX      C:\\BBS\\GAMES\\FILES.BBS"), std::string::npos) << result.out;
  // The note on the drive comes from the shared set-up in the run's own words, and only through
  // `err`.
  EXPECT_NE(result.err.find("Laufwerk D: hat keinen Eintrag DRIVE_D in VELKARO.DEF\n"), std::string::npos);
  EXPECT_NE(result.err.find("the last 5 bytes are no whole record"), std::string::npos);
}

TEST_F(ToolBoard, CheckGivesWhyFilesGetTheLostTextAndChangesNothing) {
  // Takes in every path and the content of every file, so a file that is added, removed or
  // rewritten by check would show.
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
  // The whole report, so that order and wording count too. Five files get the lost text: ALONE,
  // BLANKS, Case, NOENTRY and TAB. After a tab the first word is lost: TAB.ZIP has only one and
  // ends with none, while MULTI.ZIP keeps the rest and counts as losing words. LEAD.ZIP and
  // GOOD.ZIP are well and don't appear. Areas 6 and 7 show a line each but add nothing to the
  // sums.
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
            "5 files would get the lost text; 1 lose words; 0 lines are longer than 255 characters; "
            "0 descriptions are cut; 0 files are left out beyond 2000; 2 entry lines name no file.\n");
}

// Every case where text of FILES.BBS doesn't reach the listing as written,
// checked against the listing of a real run on the same board: what check
// says is lost is not in the listing, and the files it doesn't name have
// every word there.
TEST_F(ToolBoard, CheckNamesWhatTheListingLoses) {
  std::string games = dir_.at("cdrive/bbs/games/");
  // 267 characters, of which a read takes 255.
  std::string longline = "LONG.ZIP " + std::string(240, 'w') + " and then the end.";
  std::string many = "MANY.ZIP first line\r\n";
  // Forty lines of more than 100 characters come to over 4,000, past the 3,999 that a description
  // can hold.
  for (int i = 0; i < 40; ++i) many += "             continuation " + std::to_string(i) + std::string(90, 'c') + "\r\n";
  writefile(games + "FILES.BBS", "GOOD.ZIP    [02] A fine description\r\n"
                                 "MULTI.ZIP\tTwo words lose only the first\r\n" + longline + "\r\n" + many);
  for (const char* name : {"LONG.ZIP", "MANY.ZIP"}) writefile(games + name, "x");
  // With the eight files of SetUp and the two above, 1,995 more make 2,005, five over the limit.
  // Their names begin with Z, so the five left out are the last of them, 1990 to 1994.
  for (int i = 0; i < 1995; ++i) writefile(games + host::format("Z%05d.BIN", i), "");

  ToolResult result = run("check");
  EXPECT_EQ(result.status, 1);
  std::string listing;
  {
    testutil::InDir in(dir_.path());
    host::HostFs fs;
    host::CapturingConsole console;
    host::FixedClock clock({126, 11, 16});
    driver::hostservices services{fs, console, clock};
    // The run writes its listing on the same board and with the same definition file that check
    // has just read, so any difference between the two lies in the code and not in the data.
    ASSERT_EQ(driver::run({"VELKARO.DEF"}, services), 0) << console.text();
    listing = readfile(dir_.at("cdrive/FILES.TXT"));
  }
  const std::string says[] = {
      "MULTI.ZIP     line 2: \"Two\" doesn't reach the listing",
      "line 3    is longer than 255 characters: its last 12, \"hen the end.\", don't reach the listing",
      "MANY.ZIP      the description is cut at 3999 characters",
      "5 files beyond the 2000 of an area are left out: Z01990.BIN Z01991.BIN Z01992.BIN Z01993.BIN Z01994.BIN",
      std::string("1 lose words; 1 lines are longer than 255 characters; 1 descriptions are cut; ") +
          "5 files are left out beyond 2000;",
  };
  for (const std::string& said : says) EXPECT_NE(result.out.find(said), std::string::npos) << said << "\n" << result.out;
  EXPECT_EQ(result.out.find("GOOD.ZIP"), std::string::npos) << "its text reaches the listing whole";
  // The last 12 characters of the long line are a piece of their own and must not be taken for an
  // entry.
  EXPECT_EQ(result.out.find("names no file"), std::string::npos) << "the rest of a long line names nothing";
  // The listing agrees.
  EXPECT_NE(listing.find("A fine description"), std::string::npos);
  EXPECT_NE(listing.find("words lose only the first"), std::string::npos);
  EXPECT_EQ(listing.find("Two words"), std::string::npos);
  // The name and its blank take 9 characters and the w's 240, so 6 of the 255 are left for " and
  // t", where the line breaks off.
  EXPECT_NE(listing.find("w and t\r\n"), std::string::npos);
  EXPECT_EQ(listing.find("hen the end."), std::string::npos);
  EXPECT_EQ(listing.find("continuation 39"), std::string::npos);
  EXPECT_EQ(listing.find("Z01994.BIN"), std::string::npos);
}

TEST_F(ToolBoard, MissingAreaFileOrKeyEndsListWithOneAndCheckWithTwo) {
  // Without the area file the set-up itself can still be read, so this reaches the last step of
  // withboard; the definition file written below fails earlier, at a key it lacks.
  std::filesystem::remove(dir_.at("cdrive/PB/FILECFG.PRO"));
  ToolResult noarea = run("list");
  EXPECT_EQ(noarea.status, 1);
  EXPECT_NE(noarea.err.find("FILECFG.PRO not found: C:\\PB\\FILECFG.PRO"), std::string::npos);
  writefile(dir_.at("VELKARO.DEF"), "OUTPUT X\r\n");
  ToolResult nokey = run("check");
  // Status 2 and not 1, which check keeps for a board that it could read and where something is
  // lost.
  EXPECT_EQ(nokey.status, 2);
  EXPECT_NE(nokey.err.find("Fehler bei lesen von Variable NEWFIL in Def-Datei VELKARO.DEF"),
            std::string::npos);
}

}  // namespace
}  // namespace driver
