/*
 * Parses one source that mixes the liberties the text form allows and compares the three resulting
 * records field by field.
 */
#include "areas/textform.h"

#include <gtest/gtest.h>

namespace areas {
namespace {

TEST(AreaSource, ReadsTheDocumentedForm) {
  // Covers both line ends, a tab after a key, a key without a value, a comment that doesn't split
  // its block, and a last block closed by the end of the text.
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
  EXPECT_EQ(games.filepath, "");
  EXPECT_EQ(games.level, 10);
  EXPECT_EQ(games.flags, 0x80000001u);
  EXPECT_EQ(parsed.records[1].name, "");
  EXPECT_EQ(parsed.records[1].level, 3);
  EXPECT_EQ(parsed.records[1].reserved[1], 0x11);
  EXPECT_EQ(parsed.records[1].reserved[19], 0x33);
  // The quotes keep the two leading blanks; \" and \x09 become a double quote and a tab.
  EXPECT_EQ(parsed.records[2].name, "  x\"\t");
}

}  // namespace
}  // namespace areas
