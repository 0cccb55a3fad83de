/*
 * Indexes small tables against description texts held in memory and compares the positions and
 * texts that result with values worked out by hand or by a plain lookup. indexdesc must run first:
 * it sets descpos in the table and returns the index that getdesc then searches by name. Positions
 * are byte offsets that count the CRs, while the kept texts have none.
 */
#include "entries/description.h"

#include <gtest/gtest.h>

#include "host/format.h"
#include "tests/desclookup.h"
#include "tests/testutil.h"

namespace entries {
namespace {

// Keeps the names in the order given, so callers list them sorted, as a loaded table is.
filetable tableof(std::initializer_list<const char*> names) {
  filetable table;
  for (const char* name : names) table.push_back({name, 0, 0, 0});
  return table;
}

// Gives -1 for a name the table lacks, apart from 0, which stands for a file without an entry
// line.
int64_t positionof(const filetable& table, const std::string& name) {
  for (const fileentry& entry : table)
    if (entry.name == name) return entry.descpos;
  return -1;
}

TEST(IndexDesc, NotesTheEntryLinesOfTheTablesNames) {
  descfile desc;
  testutil::loadtext(desc, 
      "Heading line\r\n"            // 0
      "A.ZIP first\r\n"             // 14
      " AB.ZIP leading blank\r\n"   // 27
      "AB.ZIP\tafter a tab\r\n"     // 50
      "LONGNAME9 no dot\r\n"        // 70
      "README old\r\n"              // 88
      "README new\r\n"              // 100
      "a.zip lower case\r\n"        // 112
      "TOOLONGNAME.ZIP x\r\n");     // 130
  filetable table = tableof({"A.ZIP", "AB.ZIP", "LONGNAME9", "README", "TOOLONGNAME.ZIP"});
  table[1].descpos = 999;  // left over from an earlier area
  indexdesc(desc, table);
  EXPECT_EQ(positionof(table, "A.ZIP"), 14);
  // Neither line names AB.ZIP: one begins with a blank, and in the other the text before the first
  // blank runs on through the tab to "after". The stale 999 must become 0.
  EXPECT_EQ(positionof(table, "AB.ZIP"), 0);
  // Nine characters without a dot are over the limit of 8; TOOLONGNAME.ZIP has 15 against a limit
  // of 12.
  EXPECT_EQ(positionof(table, "LONGNAME9"), 0);
  EXPECT_EQ(positionof(table, "README"), 100);
  EXPECT_EQ(positionof(table, "TOOLONGNAME.ZIP"), 0);
}

TEST(IndexDesc, UnreadableFileLeavesEveryPositionAtZero) {
  descfile desc;
  filetable table = tableof({"A.ZIP"});
  // One table serves area after area, so an old position must be cleared even when nothing can be
  // read.
  table[0].descpos = 5;
  indexdesc(desc, table);
  EXPECT_EQ(table[0].descpos, 0);
}

// Copies the text, since the view points into the index, which may be a temporary of the caller's
// statement.
std::string textof(const descindex& index, const std::string& name) {
  std::optional<std::string_view> text = getdesc(index, name);
  return text ? std::string(*text) : "(none)";
}

TEST(IndexDesc, KeepsWhatTheLookupOfEachFileFinds) {
  const std::string text =
      "README first\r\n"            // a later entry line takes its place
      "A.ZIP\tafter a tab\r\n"       // no entry line: found from its first piece
      "+more for A.ZIP\r\n"
      "README second\r\n"
      "README.TXT starts with README\r\n"  // replaces README's text
      " +continued\r\n"
      "Heading\r\n"
      "A.ZIPX again\r\n"            // the lookup of A.ZIP has ended
      "B.ZIP last\r\n"
      "+one\r\n"
      "  +two blanks end it\r\n"
      "+lost\r\n";
  descfile desc;
  testutil::loadtext(desc, text);
  filetable table = tableof({"A.ZIP", "B.ZIP", "C.ZIP", "README", "README.TXT"});
  descindex index = indexdesc(desc, table);
  const std::string indent(18, ' ');
  const std::string readme = "README.TXT starts with README\n" + indent + "continued\n";
  // The search for README starts at "README second", then meets README.TXT, which begins with the
  // same letters and replaces the text.
  EXPECT_EQ(textof(index, "README"), readme);
  EXPECT_EQ(textof(index, "README.TXT"), readme);
  EXPECT_EQ(textof(index, "A.ZIP"), "A.ZIP\tafter a tab\n" + indent + "more for A.ZIP\n");
  // The line with two blanks ends the text, so "+lost" is not taken up again.
  EXPECT_EQ(textof(index, "B.ZIP"), "B.ZIP last\n" + indent + "one\n");
  EXPECT_EQ(textof(index, "C.ZIP"), "(none)");
  EXPECT_EQ(textof(index, "D.ZIP"), "(none)");  // not in the table
  EXPECT_EQ(positionof(table, "README"), static_cast<int64_t>(text.find("README second")));
  // Position 0 does not rule out a text: a search from the start of the file finds this one by
  // prefix.
  EXPECT_EQ(positionof(table, "A.ZIP"), 0);
}

TEST(IndexDesc, ReadsTheFileInPiecesOfAnySize) {
  // Long lines, runs of CRs and a Ctrl-Z fall on every boundary of reads.
  std::string text;
  for (int i = 0; i < 40; ++i) {
    // From i = 20 on the line has at least 7 + 260 = 267 characters, more than the 255 of one
    // read.
    text += host::format("F%d.ZIP %s\r\n", i % 7, std::string(static_cast<size_t>(i * 13), 'd').c_str());
    // With its CR dropped, the second form reads " +c" and is a continuation line.
    text += i % 3 == 0 ? std::string("+c\r\r\r\n") : std::string(" \r+c\n");
    // The x's fill one read exactly, so "F1.ZIP tail" comes as a piece of its own.
    if (i % 5 == 0) text += std::string(kDescLine, 'x') + "F1.ZIP tail\r\n";
  }
  // The literal is split after the Ctrl-Z because F and 9 are hex digits and would become part of
  // the escape.
  text += "F2.ZIP end\x1A" "F9.ZIP after the end\r\n";
  filetable expected = tableof({"F0.ZIP", "F1.ZIP", "F2.ZIP", "F3.ZIP", "F9.ZIP"});
  descfile desc;
  testutil::loadtext(desc, text);
  descindex whole = indexdesc(desc, expected);
  // 254 to 256 lie around the limit of one read; 100000 exceeds the whole text of about 13,000
  // bytes.
  for (size_t chunk : std::initializer_list<size_t>{1, 2, 7, 254, 255, 256, 4096, 100000}) {
    SCOPED_TRACE(chunk);
    testutil::ChunkedFile file(text, chunk);
    filetable table = tableof({"F0.ZIP", "F1.ZIP", "F2.ZIP", "F3.ZIP", "F9.ZIP"});
    descindex streamed = indexdesc(&file, table);
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(table[i].descpos, expected[i].descpos) << table[i].name;
      EXPECT_EQ(textof(streamed, table[i].name), textof(whole, table[i].name)) << table[i].name;
    }
  }
  EXPECT_EQ(textof(whole, "F9.ZIP"), "(none)");
}

TEST(IndexDesc, TextsStayWholeWhenEntriesComeAgainAndAgain) {
  // Every entry line starts its file's text anew, and the texts given up
  // add up to megabytes, far more than the texts kept, among them the one
  // found first.
  std::string text = "C.ZIP " + std::string(100, 'c') + "\r\nend\r\n";
  for (int i = 0; i < 6000; ++i) {
    text += "A.ZIP " + std::to_string(i) + std::string(200, 'a') + "\r\n";
    text += "B.ZIP " + std::to_string(i) + std::string(200, 'b') + "\r\n+more\r\n";
  }
  descfile desc;
  testutil::loadtext(desc, text);
  filetable table = tableof({"A.ZIP", "B.ZIP", "C.ZIP"});
  descindex index = indexdesc(desc, table);
  // The texts kept come to 552 bytes: 211 for A.ZIP, 234 for B.ZIP and 107 for C.ZIP.
  for (const fileentry& entry : table) {
    // The plain lookup starts from descpos, which indexdesc has to have set by now.
    testutil::lookupresult expected = testutil::plainlookup(text, entry.name, entry.descpos);
    ASSERT_TRUE(expected.found);
    EXPECT_EQ(textof(index, entry.name), expected.text);
  }
  EXPECT_EQ(textof(index, "B.ZIP"), "B.ZIP 5999" + std::string(200, 'b') + "\n" + std::string(18, ' ') + "more\n");
}

TEST(IndexDesc, AFileThatFailsToReadGivesNoDescriptions) {
  testutil::ChunkedFile file("A.ZIP text\r\n", 4, true);
  filetable table = tableof({"A.ZIP"});
  descindex index = indexdesc(&file, table);
  EXPECT_EQ(table[0].descpos, 0);
  EXPECT_EQ(textof(index, "A.ZIP"), "(none)");

  descindex none = indexdesc(nullptr, table);
  EXPECT_EQ(textof(none, "A.ZIP"), "(none)");
}

// The text that the index of a directory holding only `name` keeps for it.
std::string lookup(const std::string& text, const std::string& name) {
  descfile desc;
  testutil::loadtext(desc, text);
  filetable table = tableof({name.c_str()});
  return textof(indexdesc(desc, table), name);
}

struct LookupCase {
  const char* what;
  std::string text;
  std::string name;
  std::string found;  // "(none)" for none
};

TEST(GetDesc, CollectsTheEntryAndItsContinuationLines) {
  const std::string blanks18(18, ' ');
  const std::string blanks13(13, ' ');
  // The NUL case passes its length, 22, since a string made from the literal alone would stop at
  // the NUL. The cut takes the line end away too, so "one" runs straight into the 18 blanks.
  LookupCase cases[] = {
      {"plain", "X.ZIP one\r\nY.ZIP two\r\n", "Y.ZIP", "Y.ZIP two\n"},
      {"missing", "X.ZIP one\r\n", "Y.ZIP", "(none)"},
      {"thirteen blanks appended whole",
       "X.ZIP one\r\n" + blanks13 + "two\r\n", "X.ZIP", "X.ZIP one\n" + blanks13 + "two\n"},
      {"blank plus", "X.ZIP one\r\n +two\r\n", "X.ZIP", "X.ZIP one\n" + blanks18 + "two\n"},
      {"plus", "X.ZIP one\r\n+two\r\n", "X.ZIP", "X.ZIP one\n" + blanks18 + "two\n"},
      {"bang", "X.ZIP one\r\n!two\r\n", "X.ZIP", "X.ZIP one\n" + blanks18 + "two\n"},
      {"twelve blanks end it", "X.ZIP one\r\n            two\r\n+three\r\n", "X.ZIP", "X.ZIP one\n"},
      {"two blanks and plus end it", "X.ZIP one\r\n  +two\r\n", "X.ZIP", "X.ZIP one\n"},
      {"a tab ends it", "X.ZIP one\r\n\ttwo\r\n", "X.ZIP", "X.ZIP one\n"},
      {"empty line ends it", "X.ZIP one\r\n\r\n+two\r\n", "X.ZIP", "X.ZIP one\n"},
      {"prefix match replaces", "README one\r\n+more\r\nREADME.TXT two\r\n", "README", "README.TXT two\n"},
      {"tab after the name is found by prefix", "A.ZIP\tdesc\r\n", "A.ZIP", "A.ZIP\tdesc\n"},
      {"other letter case is not found", "x.zip one\r\n", "X.ZIP", "(none)"},
      {"no line end at the end", "X.ZIP one", "X.ZIP", "X.ZIP one"},
      {"Ctrl-Z ends the file", "X.ZIP one\r\n\x1A+two\r\n", "X.ZIP", "X.ZIP one\n"},
      {"NUL cuts a line", std::string("X.ZIP one\0junk\r\n+two\r\n", 22), "X.ZIP", "X.ZIP one" + blanks18 + "two\n"},
  };
  for (const LookupCase& c : cases) EXPECT_EQ(lookup(c.text, c.name), c.found) << c.what;
}

TEST(GetDesc, StartsAtTheLastEntryLineAndSplitsLongLines) {
  // Of these 306 characters the first piece holds 255; the line end comes with the other 51, so
  // the expected text has none.
  std::string longline = "X.ZIP " + std::string(300, 'a');
  // The second piece of the long line is no continuation: it ends the text.
  EXPECT_EQ(lookup("X.ZIP old\r\n" + longline + "\r\n", "X.ZIP"), longline.substr(0, 255));
}

TEST(GetDesc, KeepsAtMost3999Characters) {
  std::string text = "X.ZIP start\r\n";
  for (int i = 0; i < 100; ++i) text += "+" + std::string(80, 'c') + "\r\n";
  // The first line gives 12 characters and each continuation 18 + 80 + 1 = 99. After 40 of them
  // 3972 are used, and the 41st is cut after 27.
  EXPECT_EQ(lookup(text, "X.ZIP").size(), kDescCapacity);
}

}  // namespace
}  // namespace entries
