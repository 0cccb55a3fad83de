/*
 * Checks TextReader and scantext against small texts that mix CR LF, lone CRs and Ctrl-Z. The
 * reader tests compare each piece with the raw byte offset it started at, which readall collects
 * by calling tell() and readline() in turn. The scantext test runs the same kind of text through a
 * ChunkedFile and checks the line count and the two end flags.
 */
#include "host/textin.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

#include <vector>

namespace host {
namespace {

struct Piece {
  uint64_t position;
  std::string text;
  bool operator==(const Piece&) const = default;
};

// Found by gtest through the argument's namespace, so a failed comparison shows the offset and the
// text with its control characters escaped.
void PrintTo(const Piece& piece, std::ostream* out) { *out << piece.position << ":" << ::testing::PrintToString(piece.text); }

std::vector<Piece> readall(std::string_view raw, size_t maxchars) {
  TextReader reader(raw);
  std::vector<Piece> pieces;
  std::string line;
  for (;;) {
    // Taken before the read, so it counts raw bytes, dropped CRs included: "ab\r\n" puts the next
    // piece at 4, though only three characters came back.
    uint64_t position = reader.tell();
    if (!reader.readline(maxchars, line)) break;
    pieces.push_back({position, line});
  }
  return pieces;
}

TEST(TextReader, ReadsPiecesAtTheirByteOffsets) {
  struct Case {
    const char* what;
    std::string raw;
    size_t maxchars;
    std::vector<Piece> pieces;
  } cases[] = {
      {"every CR dropped", "ab\r\ncd\r\r\ne\rf\nlast", 255, {{0, "ab\n"}, {4, "cd\n"}, {9, "ef\n"}, {13, "last"}}},
      {"a Ctrl-Z ends the text", "one\r\ntwo\x1Athree\r\n", 255, {{0, "one\n"}, {5, "two"}}},
      {"a long line in pieces of the limit", "xxxxxxxxxx\r\nyy\n", 4,
       {{0, "xxxx"}, {4, "xxxx"}, {8, "xx\n"}, {12, "yy\n"}}},
      {"CRs don't count towards the limit", "a\r\r\rbc\n", 2, {{0, "ab"}, {5, "c\n"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(readall(c.raw, c.maxchars), c.pieces) << c.what;
}

TEST(TextReader, SeekGoesToAByteOffset) {
  TextReader reader("first\r\nsecond\r\n");
  // "first\r\n" is seven bytes, so 7 is the first byte of the second line.
  reader.seek(7);
  std::string line;
  ASSERT_TRUE(reader.readline(255, line));
  EXPECT_EQ(line, "second\n");
  // Far past the 15 bytes of text: the read then reports the end.
  reader.seek(1000);
  EXPECT_FALSE(reader.readline(255, line));
}

TEST(ScanText, CountsLinesAndNotesTheEnd) {
  // One literal is split after \x1A because the "b" that follows would be read as another hex
  // digit.
  struct Case {
    std::string data;
    // A last line without a line end counts too, but a Ctrl-Z or CR alone makes no line.
    int64_t lines;
    bool unterminated;
    // True only when the Ctrl-Z is the last byte; with text after it, the lines on both sides are
    // counted, whereas readline stops at the Ctrl-Z.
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
