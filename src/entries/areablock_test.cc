/*
 * Runs `writearea` and `writehead` against files held in memory and compares the bytes they leave
 * with expected text. Most tests go through `writeblock`, which builds the description index, a
 * fixed clock, a console and three outputs, writes area 7 and hands back what came out as a
 * `Block`. Dates come in two forms that must not be mixed: the files carry packed DOS dates with
 * months from 1, while the clock takes years since 1900 and months from 0. So {126, 11, 16} is 16
 * December 2026.
 */
#include "entries/areablock.h"

#include <gtest/gtest.h>

#include "host/memoryfile.h"
#include "tests/testutil.h"

namespace entries {
namespace {

// The DOS date word: years since 1980 from bit 9 up, the month from 1 in bits 5 to 8, the day in
// the low five bits. 10 December 2026 gives 46 * 512 + 12 * 32 + 10 = 23946. Seven bits are left
// for the year, so only 1980 to 2107 fit.
uint16_t pack(int year, int month, int day) {
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

struct Block {
  // The memory files write straight into these strings through pointers, so the block has to
  // outlive the outputs.
  std::string listing, newfiles, catalogue, console;
  // The listing's line count at the end, with the `firstline` lines counted in.
  int64_t lines;
  tally sums;
  host::Status status;
};

// Writes one area block with the listing holding `firstline` lines before it.
Block writeblock(const filetable& files, int16_t newdays, host::CivilDate today,
                 int64_t firstline = 0, const std::string& desctext = "", bool terminal = false,
                 AreaSink* sink = nullptr) {
  Block block;
  descfile desc;
  testutil::loadtext(desc, desctext);
  // A copy, because `indexdesc` stores each entry's `descpos` and `descslot` in the table it is
  // given, and the caller's table is const. The index must be made from the same table that is
  // written, as the slots refer to it.
  filetable table = files;
  descindex index = indexdesc(desc, table);
  entrycontext context{&index, "Lost"};
  testutil::FixedClock clock(today);
  testutil::CapturingConsole console(terminal);
  areas::arearec area;
  area.name = "My_Uploads";
  area.filepath = "C:\\UP\\";
  {
    // The outputs live in a scope of their own, so that they are gone before the strings are read.
    // The line count has to be taken inside it.
    dos::TextOut listing(std::make_unique<host::MemoryFile>(&block.listing), "listing", firstline);
    dos::TextOut newfiles(std::make_unique<host::MemoryFile>(&block.newfiles), "new");
    dos::TextOut catalogue(std::make_unique<host::MemoryFile>(&block.catalogue), "cat");
    outputs out{listing, newfiles, catalogue};
    blockcontext with{newdays, context, out, clock, console, block.sums, sink};
    block.status = writearea({7, area, table}, with);
    block.lines = listing.lines();
  }
  block.console = console.text();
  return block;
}

// The header of area 7 whose title line is line 44.
const std::string kListingHead =
    "\r\n\r\n"
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC2" + std::string(69 * 1, '\xC4') + "\xBF\r\n"
    "\xB3    7 \xB3 \xB0\xB1\xB2 My Uploads \xB2\xB1\xB0" + std::string(30, ' ') +
    "      Line: =00044= \xB3\r\n"
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xC4\xC2" + std::string(8, '\xC4') + "\xC2" +
    std::string(9, '\xC4') + "\xC2" + std::string(45, '\xC4') + "\xB4\r\n"
    "\xB3   Name    \xB3  Size  \xB3  Date  \xFB\xB3 Description                                 \xB3\r\n"
    "\xC0" + std::string(11, '\xC4') + "\xC1" + std::string(8, '\xC4') + "\xC1" + std::string(9, '\xC4') +
    "\xC1" + std::string(45, '\xC4') + "\xD9\r\n";

TEST(WriteArea, EmptyAreaGetsHeaderNotAvailableAndSummary) {
  Block block = writeblock({}, 10, {126, 11, 16}, 40);
  EXPECT_EQ(block.listing,
            kListingHead + "\xB0\xB1\xB2  NOT AVAILABLE  **  NOT AVAILABLE  \xB2\xB1\xB0\r\n" +
                std::string(12, '\xC4') + " Files: 0        " + std::string(17, '\xC4') +
                " Bytes: 0          " + std::string(12, '\xC4') + "\r\n");
  // 40 lines before the block, 7 of header, the line that stands in for the entries and the
  // summary: 49.
  EXPECT_EQ(block.lines, 49);
  EXPECT_EQ(block.newfiles, "");
  EXPECT_EQ(block.catalogue, "");
}

TEST(WriteArea, ByteSumsPastSixtyFourBitsAreWrittenWhole) {
  // Three files of 4 EiB (sparse files report such sizes) pass the largest
  // signed 64-bit number, four of the largest size pass the unsigned one.
  constexpr int64_t kFourExbibytes = int64_t{1} << 62, kLargest = INT64_MAX;
  struct {
    // 3 * 2^62 lies between the largest signed and the largest unsigned 64-bit number; 4 * (2^63 -
    // 1) = 2^65 - 4 lies past both.
    std::vector<int64_t> sizes;
    const char* sum;
  } const cases[] = {{{kFourExbibytes, kFourExbibytes, kFourExbibytes}, "13835058055282163712"},
                     {{kLargest, kLargest, kLargest, kLargest}, "36893488147419103228"}};
  for (const auto& c : cases) {
    filetable files;
    std::string name = "F0";
    for (int64_t size : c.sizes) {
      files.push_back({name, size, pack(2000, 1, 1), 0});
      // Counts the names up, F0, F1 and so on, so that no two files share one.
      ++name[1];
    }
    Block block = writeblock(files, 10, {126, 11, 16});
    std::string summary = " Bytes: ";
    // The blank and the rule character after the sum make the search fail if digits are missing at
    // its end or follow it.
    summary.append(c.sum).append(" \xC4");
    EXPECT_NE(block.listing.find(summary), std::string::npos) << c.sum;
    EXPECT_EQ(block.sums.bytes.text(), c.sum);
  }
}

TEST(WriteArea, WritesEntriesNewFilesCatalogueAndTotals) {
  // The first file is 6 days old against a limit of 10 and so is new. The second has a size that
  // no 32-bit number holds.
  filetable files = {{"NEW.ZIP", 100, pack(2026, 12, 10), 0},
                     {"OLD.ZIP", 3000000000LL, pack(1994, 5, 12), 0}};
  Block block = writeblock(files, 10, {126, 11, 16}, 40, "NEW.ZIP Fresh\r\nOLD.ZIP Stale\r\n");
  EXPECT_EQ(block.listing,
            kListingHead + "NEW.ZIP           100 126-12-10\xFB Fresh\r\n" +
                "OLD.ZIP      3000000000 94-05-12  Stale\r\n" + std::string(12, '\xC4') +
                " Files: 2        " + std::string(17, '\xC4') + " Bytes: 3000000100 " +
                std::string(12, '\xC4') + "\r\n");
  // The new-files header has 20 blanks where the listing has its line number; from the third box
  // line on the two are the same.
  EXPECT_EQ(block.newfiles,
            "\r\n\r\n\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC2" + std::string(69, '\xC4') + "\xBF\r\n" +
                "\xB3    7 \xB3 \xB0\xB1\xB2 My Uploads \xB2\xB1\xB0" + std::string(30, ' ') +
                std::string(20, ' ') + "\xB3\r\n" + kListingHead.substr(kListingHead.find("\xC3")) +
                "NEW.ZIP           100 126-12-10\xFB Fresh\r\n");
  EXPECT_EQ(block.catalogue,
            "NEW.ZIP,126.12.10,100,C:\\UP\\\r\nOLD.ZIP,94.5.12,3000000000,C:\\UP\\\r\n");
  EXPECT_EQ(block.sums.files, 2);
  EXPECT_EQ(block.sums.bytes.text(), "3000000100");
  EXPECT_EQ(block.lines, 40 + 7 + 2 + 1);
  EXPECT_EQ(block.console, "");  // 48 and 49 lines after the entries: no multiple of 5
  // One line further down, the counts after the two entries are 49 and 50, and 50 is reported. The
  // carriage return without a line feed lets later output overwrite the number.
  Block landing = writeblock(files, 10, {126, 11, 16}, 41, "", true);
  EXPECT_EQ(landing.console, "    50 \r");
  EXPECT_EQ(writeblock(files, 10, {126, 11, 16}, 41).console, "") << "no progress in a log";
  EXPECT_EQ(landing.sums.newfiles, 1);
}

// The cases fit one rule: a file is new when its age in coarse days is at most `newdays`. From 28
// February to 1 March that age is (3 * 30 + 1) - (2 * 30 + 28) = 3. A future date has a negative
// age, so with -4 a file must be at least 4 days ahead.
TEST(WriteArea, NewFileTestUsesTheCoarseCalendar) {
  struct Case {
    const char* what;
    uint16_t date;
    int16_t newdays;
    host::CivilDate today;
    bool isnew;
  } cases[] = {
      {"today with newdays 0", pack(2026, 12, 16), 0, {126, 11, 16}, true},
      {"yesterday with newdays 0", pack(2026, 12, 15), 0, {126, 11, 16}, false},
      {"future with newdays 0", pack(2027, 1, 1), 0, {126, 11, 16}, true},
      {"28 Feb is 3 days old on 1 Mar", pack(2026, 2, 28), 3, {126, 2, 1}, true},
      {"28 Feb is not 2 days old on 1 Mar", pack(2026, 2, 28), 2, {126, 2, 1}, false},
      {"negative newdays wants the future", pack(2026, 12, 20), -4, {126, 11, 16}, true},
      {"negative newdays, too close", pack(2026, 12, 19), -4, {126, 11, 16}, false},
      {"old file", pack(1980, 1, 1), 32767, {126, 11, 16}, true},
  };
  for (const Case& c : cases) {
    Block block = writeblock({{"F.ZIP", 1, c.date, 0}}, c.newdays, c.today);
    // The new-files list gets its header only with a first new file, so an empty list means the
    // file was not new.
    EXPECT_EQ(!block.newfiles.empty(), c.isnew) << c.what;
  }
}

TEST(WriteArea, NewFilesHeaderOnlyOnceBeforeTheFirstNewFile) {
  // The old file comes first, to show that the header waits for a new one.
  filetable files = {{"A.ZIP", 1, pack(1990, 1, 1), 0},
                     {"B.ZIP", 1, pack(2026, 12, 16), 0},
                     {"C.ZIP", 1, pack(2026, 12, 16), 0}};
  Block block = writeblock(files, 5, {126, 11, 16});
  size_t first = block.newfiles.find("My Uploads");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(block.newfiles.find("My Uploads", first + 1), std::string::npos);
  EXPECT_LT(first, block.newfiles.find("B.ZIP"));
  EXPECT_EQ(block.newfiles.find("A.ZIP"), std::string::npos);
}

// What a sink hears, one line each; its end fails when it is told to.
class RecordingSink : public AreaSink {
 public:
  bool overlaps(const std::string&) override { return false; }
  void beginarea(int areanumber, const std::string& name, const std::string&, std::string_view) override {
    heard += "area " + std::to_string(areanumber) + " " + name + "\n";
  }
  // Copies the text at once: the views point into the description index, which is gone when
  // `writeblock` returns, and `heard` is read after that. The bar before each line shows where the
  // description was broken.
  void entry(const fileentry& file, bool isnew, const std::vector<std::string_view>& lines) override {
    heard += file.name + (isnew ? " new" : "");
    for (std::string_view line : lines) heard.append(" |").append(line);
    heard += "\n";
  }
  host::Status endarea() override {
    heard += "end\n";
    return ending;
  }
  std::string heard;
  host::Status ending;
};

// The sink gets the area's name as recorded, with the underscore that the listing's title shows as
// a blank. A broken line keeps its trailing blank, and a file without a description has the lost
// text as its one line.
TEST(WriteArea, TellsTheSinkOfTheAreaAndEachEntryAsTheListingShowsIt) {
  filetable files = {{"NEW.ZIP", 100, pack(2026, 12, 10), 0}, {"OLD.ZIP", 3, pack(1994, 5, 12), 0}};
  RecordingSink sink;
  Block block = writeblock(files, 10, {126, 11, 16}, 0,
                           "NEW.ZIP A description that is long enough to be broken at a blank here\r\n", false, &sink);
  EXPECT_TRUE(block.status.ok);
  EXPECT_EQ(sink.heard,
            "area 7 My_Uploads\n"
            "NEW.ZIP new |A description that is long enough to be broken |at a blank here\n"
            "OLD.ZIP |Lost\n"
            "end\n");
  EXPECT_EQ(block.listing, writeblock(files, 10, {126, 11, 16}, 0,
                                      "NEW.ZIP A description that is long enough to be broken at a blank here\r\n")
                                .listing)
      << "the sink changes no list";

  // What `endarea` returns has to come back as the status of `writearea`.
  sink.ending = host::Status::failure("disk full");
  Block failed = writeblock(files, 10, {126, 11, 16}, 0, "", false, &sink);
  EXPECT_EQ(failed.status.error, "disk full");
}

TEST(WriteHead, LongTitlesWidenTheLine) {
  std::string bytes;
  // The title is the fourth line of the header, so a count of 99994 puts 99998 in it.
  dos::TextOut out(std::make_unique<host::MemoryFile>(&bytes), "x", 99994);
  EXPECT_EQ(writehead(out, 12345, std::string(60, 'N'), false), 7);
  // Closed before the comparison, so that all of the text is in `bytes`.
  EXPECT_TRUE(out.close().ok);
  EXPECT_NE(bytes.find("\xB3 12345 \xB3 \xB0\xB1\xB2 " + std::string(60, 'N') +
                       " \xB2\xB1\xB0      Line: =99998= \xB3\r\n"),
            std::string::npos);
}

// The header's line as the printf format "\xB3 %-55s      Line: =%05lld= \xB3"
// makes it, which the listings of earlier runs have: short and long titles,
// one of 55 characters and line numbers of any width.
TEST(WriteHead, TitleLineAsItsFormatMakesIt) {
  struct Case {
    // A std::string and not a C string, so that one case can hold a NUL inside the name.
    std::string name;
    bool fornewfiles;
    int64_t startline;
  } cases[] = {
      {"A", false, 0},
      {std::string(35, 'N'), false, 7},  // a title of exactly 55 characters
      {std::string(36, 'N'), false, 7},
      {std::string("AB\0CD", 5), false, 7},  // the title ends at the NUL
      {"NEW", true, 7},
      {"BIG", false, 1234567},
  };
  for (const Case& c : cases) {
    std::string bytes;
    dos::TextOut out(std::make_unique<host::MemoryFile>(&bytes), "x", c.startline);
    writehead(out, 7, c.name, c.fornewfiles);
    EXPECT_TRUE(out.close().ok);
    // `c_str()` cuts the expected name at a NUL, so "AB\0CD" is expected as "AB".
    std::string title = "   7 \xB3 \xB0\xB1\xB2 " + std::string(c.name.c_str()) + " \xB2\xB1\xB0";
    // The 20 blanks of the new-files form take the room of the line field with a five-digit
    // number. Five is only the least width: 1234567 + 4 is written in full as 1234571, while 0 + 4
    // becomes 00004.
    std::string expected =
        c.fornewfiles ? host::format("\xB3 %-55s                    \xB3\r\n", title.c_str())
                      : host::format("\xB3 %-55s      Line: =%05lld= \xB3\r\n", title.c_str(),
                                     static_cast<long long>(c.startline + 4));
    EXPECT_NE(bytes.find(expected), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace entries
