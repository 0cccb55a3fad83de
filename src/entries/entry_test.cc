/*
 * Takes one file from description text to listing bytes and compares the whole output with the
 * expected layout. The text is indexed for a table of one file, and writeentry then writes head
 * and description to a stream that ends in a string. The line count and lost flag it returns are
 * checked against the expected output too.
 */
#include "entries/entry.h"

#include <gtest/gtest.h>

#include "host/memoryfile.h"
#include "tests/testutil.h"

namespace entries {
namespace {

// Year 14 counts from 1980; unpackdate makes it 14 + 80 = 94, as the head shows.
constexpr uint16_t kMay12of1994 = (14 << 9) | (5 << 5) | 12;
// Name 12, size 8 and date 8 columns, with the marker and three blanks, make 32, the width of the
// indent below.
const std::string kHead = "X.ZIP           12345 94-05-12  ";
const std::string kIndent(32, ' ');

struct Written {
  std::string bytes;
  entrywritten result;
};

Written layout(const std::string& description, char marker = ' ',
               fileentry file = {"X.ZIP", 12345, kMay12of1994, 0}) {
  descfile desc;
  testutil::loadtext(desc, description);
  filetable table = {file};
  descindex index = indexdesc(desc, table);
  entrycontext context{&index, "No description"};
  std::string bytes;
  entrywritten result;
  {
    dos::TextOut out(std::make_unique<host::MemoryFile>(&bytes), "test");
    // Passes the table's entry and not `file`: indexdesc set descslot only in the table's copy,
    // and the text is found by it.
    result = writeentry(out, table[0], marker, context);
    EXPECT_TRUE(out.close().ok);
  }
  return {bytes, result};
}

struct LayoutCase {
  const char* what;
  std::string description;
  std::string expected;  // after the line head
};

TEST(WriteEntry, LaysOutTheDescription) {
  const std::string a20(20, 'a'), b26(26, 'b');
  // Ten of these put blanks at 9, 19, 29, 39, 49 and so on. The last one within column 46 is 39,
  // so 39 characters go first and the remaining 60 stay on one line.
  const std::string word9 = "wwwwwwwww ";
  std::string tenwords;
  for (int i = 0; i < 10; ++i) tenwords += word9;
  // A text of "X.ZIP" and a line end has no blank, which gives the lost text; with a continuation
  // line below, the first blank is found there and the description starts after it.
  LayoutCase cases[] = {
      {"no entry line", "Y.ZIP other\r\n", "No description\r\n"},
      {"plain", "X.ZIP Doom game\r\n", "Doom game\r\n"},
      {"blanks before the text", "X.ZIP     Doom  game\r\n", "Doom  game\r\n"},
      {"46 characters stay on one line", "X.ZIP " + std::string(46, 'c') + "\r\n",
       std::string(46, 'c') + "\r\n"},
      {"47 characters break at the only blank", "X.ZIP " + a20 + " " + b26 + "\r\n",
       a20 + "\r\n" + kIndent + b26 + "\r\n"},
      {"a long remainder is not broken again", "X.ZIP " + tenwords + "\r\n",
       tenwords.substr(0, 39) + "\r\n" + kIndent + tenwords.substr(40) + "\r\n"},
      {"no blank to break at", "X.ZIP " + std::string(60, 'z') + "\r\n", std::string(60, 'z') + "\r\n"},
      {"download counter", "X.ZIP [12]  Text\r\n", "Text\r\n"},
      {"long runs of blanks", "X.ZIP" + std::string(17, ' ') + "[12]" + std::string(9, ' ') + "Text\r\n" +
                                  std::string(31, ' ') + "more\r\n" + std::string(24, ' ') + "\r\n",
       "Text\r\n" + kIndent + "more\r\n" + kIndent + "\r\n"},
      {"other bracket groups stay", "X.ZIP [123] Text\r\n", "[123] Text\r\n"},
      {"continuation lines lose their leading blanks",
       "X.ZIP one\r\n              two  words\r\n +three\r\n!four\r\n",
       "one\r\n" + kIndent + "two  words\r\n" + kIndent + "three\r\n" + kIndent + "four\r\n"},
      {"continuation line of blanks only", "X.ZIP one\r\n" + std::string(14, ' ') + "\r\n",
       "one\r\n" + kIndent + "\r\n"},
      {"name and blanks only", "X.ZIP   \r\n+more\r\n",
       "No description\r\n\r\n" + kIndent + "more\r\n"},
      {"name alone takes the continuation line", "X.ZIP\r\n             text here\r\n", "text here\r\n"},
      {"name alone without continuation", "X.ZIP\r\n", "No description\r\n"},
      {"no line end at the end of the file", "X.ZIP last words", "last words\r\n"},
  };
  for (const LayoutCase& c : cases) {
    Written written = layout(c.description);
    EXPECT_EQ(written.bytes, kHead + c.expected) << c.what;
    int lineends = 0;
    // Counts the line ends in the bytes themselves, independently of the stream's own counter.
    for (size_t at = written.bytes.find("\r\n"); at != std::string::npos; at = written.bytes.find("\r\n", at + 2))
      ++lineends;
    EXPECT_EQ(written.result.lines, lineends) << c.what;
    // The files counted as without a description are those whose entry
    // begins with the lost text.
    EXPECT_EQ(written.result.lost, c.expected.starts_with("No description")) << c.what;
  }
}

TEST(WriteEntry, LineHeadCarriesMarkerAndWidensForLateDates) {
  constexpr uint16_t kJan1of2000 = (20 << 9) | (1 << 5) | 1;
  // Fields widen and are not cut: name 15, size 10 and year 100 make a head of 38 columns.
  Written written = layout("", kNewMarker, {"LONGER_NAME.TXT", 1234567890, kJan1of2000, 0});
  EXPECT_EQ(written.bytes, "LONGER_NAME.TXT 1234567890 100-01-01\xFB No description\r\n");
  EXPECT_EQ(written.result.lines, 1);
}

}  // namespace
}  // namespace entries
