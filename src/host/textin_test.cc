#include "host/textin.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

#include <vector>

namespace host {
namespace {

struct Piece {
  uint64_t position;
  std::string text;
};

std::vector<Piece> readall(std::string_view raw, size_t maxchars) {
  TextReader reader(raw);
  std::vector<Piece> pieces;
  std::string line;
  for (;;) {
    uint64_t position = reader.tell();
    if (!reader.readline(maxchars, line)) break;
    pieces.push_back({position, line});
  }
  return pieces;
}

TEST(TextReader, DropsEveryCrAndGivesByteOffsets) {
  auto pieces = readall("ab\r\ncd\r\r\ne\rf\nlast", 255);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "ab\n");
  EXPECT_EQ(pieces[1].position, 4u);
  EXPECT_EQ(pieces[1].text, "cd\n");
  EXPECT_EQ(pieces[2].position, 9u);
  EXPECT_EQ(pieces[2].text, "ef\n");
  EXPECT_EQ(pieces[3].position, 13u);
  EXPECT_EQ(pieces[3].text, "last");
}

TEST(TextReader, CtrlZEndsTheText) {
  auto pieces = readall("one\r\ntwo\x1Athree\r\n", 255);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[1].text, "two");
}

TEST(TextReader, LongLinesComeInPiecesOfTheLimit) {
  std::string line(10, 'x');
  auto pieces = readall(line + "\r\nyy\n", 4);
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].text, "xxxx");
  EXPECT_EQ(pieces[1].position, 4u);
  EXPECT_EQ(pieces[2].text, "xx\n");
  EXPECT_EQ(pieces[3].text, "yy\n");
}

TEST(TextReader, CrsDoNotCountTowardsTheLimit) {
  auto pieces = readall("a\r\r\rbc\n", 2);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].text, "ab");
  EXPECT_EQ(pieces[1].position, 5u);
  EXPECT_EQ(pieces[1].text, "c\n");
}

TEST(TextReader, SeekGoesToAByteOffset) {
  TextReader reader("first\r\nsecond\r\n");
  reader.seek(7);
  std::string line;
  ASSERT_TRUE(reader.readline(255, line));
  EXPECT_EQ(line, "second\n");
  reader.seek(1000);
  EXPECT_FALSE(reader.readline(255, line));
}

TEST(ScanText, CountsLinesAndNotesTheEnd) {
  struct Case {
    std::string data;
    int64_t lines;
    bool unterminated;
    bool ctrlzlast;
  } cases[] = {
      {"", 0, false, false},
      {"a\r\nb\r\n", 2, false, false},
      {"a\r\nb", 2, true, false},
      {"a\r\nb\r\n\x1A", 2, false, true},
      {"a\r\nb\x1A", 2, true, true},
      {"a\r\n\x1A" "b\r\nc\r\n", 3, false, false},
      {"a\r\n\x1A", 1, false, true},
      {"\x1A", 0, false, true},
      {"\r", 0, false, false},
  };
  for (const Case& c : cases) {
    testutil::ChunkedFile file(c.data, 3);
    TextTail tail = scantext(file);
    EXPECT_EQ(tail.lines, c.lines) << c.data;
    EXPECT_EQ(tail.unterminated, c.unterminated) << c.data;
    EXPECT_EQ(tail.ctrlzlast, c.ctrlzlast) << c.data;
  }
}

}  // namespace
}  // namespace host
