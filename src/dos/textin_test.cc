#include "dos/textin.h"

#include <gtest/gtest.h>

#include "tests/serialthreads.h"
#include "tests/testutil.h"

#include <optional>
#include <random>
#include <vector>

namespace dos {
namespace {

struct Piece {
  uint64_t position;
  std::string text;
  bool operator==(const Piece&) const = default;
};

// gtest calls this by name to show a piece in a failure message; PrintToString spells out CRs and
// NULs, which would not show raw.
void PrintTo(const Piece& piece, std::ostream* out) { *out << piece.position << ":" << ::testing::PrintToString(piece.text); }

// Every piece that `reader` gives, with where it begins.
template <typename Reader, typename Line>
std::vector<Piece> piecesof(Reader& reader, size_t maxchars) {
  std::vector<Piece> pieces;
  Line line;
  for (;;) {
    // Asked before the read, since afterwards tell() gives the start of the next piece.
    uint64_t position = reader.tell();
    if (!reader.readline(maxchars, line)) break;
    pieces.push_back({position, std::string(line)});
  }
  return pieces;
}

std::vector<Piece> readall(std::string_view raw, size_t maxchars) {
  TextReader reader(raw);
  return piecesof<TextReader, std::string>(reader, maxchars);
}

TEST(TextReader, ReadsPiecesAtTheirByteOffsets) {
  struct Case {
    const char* what;
    std::string raw;
    size_t maxchars;
    // In the last case the limit of 2 takes the a at offset 0 and the b at 4, past three CRs, so
    // the next piece begins at 5.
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

std::vector<Piece> streamall(host::SequentialFile& file, size_t maxchars, bool* failed = nullptr,
                             host::Threads* readahead = nullptr) {
  TextStream stream(file, readahead);
  std::vector<Piece> pieces = piecesof<TextStream, std::string_view>(stream, maxchars);
  if (failed) *failed = stream.failed();
  return pieces;
}

TEST(TextStream, GivesTheReadersPiecesWhateverTheReadsReturn) {
  std::mt19937 random(7);
  // The length is given because the text holds a NUL, where a constructor without it would stop.
  // CR and LF stand twice and so are drawn twice as often.
  const std::string alphabet("ab \r\r\n\n\0x", 9);
  for (int round = 0; round < 300; ++round) {
    std::string raw;
    size_t length = std::uniform_int_distribution<size_t>(0, 3000)(random);
    for (size_t i = 0; i < length; ++i) {
      // Long runs of one character make lines and runs of CRs of any length.
      char c = alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(random)];
      raw.append(std::uniform_int_distribution<size_t>(1, round % 3 == 0 ? 300 : 3)(random), c);
    }
    if (round % 4 == 0) raw.insert(raw.size() / 2, 1, kCtrlZ);
    size_t chunk = std::uniform_int_distribution<size_t>(1, 700)(random);
    // Long runs, a Ctrl-Z and the limit of 3 come every third, fourth and fifth round, so all
    // three meet in every sixtieth.
    size_t maxchars = round % 5 == 0 ? 3 : 255;
    testutil::ChunkedFile file(raw, chunk);
    bool failed = true;
    auto streamed = streamall(file, maxchars, &failed);
    ASSERT_EQ(streamed, readall(raw, maxchars)) << "round " << round;
    EXPECT_FALSE(failed);
  }
}

// The breaks are found in blocks of 64 bytes: a CR last in a block with
// its line end first in the next, a lone CR on a block's border, lines
// that end on one and lines longer than a block.
TEST(TextStream, FindsBreaksAcrossBlocks) {
  std::string raw = std::string(63, 'a') + "\r\n" + std::string(61, 'b') + "\r" + std::string(66, 'c') + "\n" +
                    std::string(200, 'd') + "\r\n" + std::string(62, 'e') + "\n\r\r\n\n";
  for (size_t chunk : {size_t{1}, size_t{64}, size_t{100}, raw.size()}) {
    for (size_t maxchars : {size_t{64}, size_t{255}}) {
      testutil::ChunkedFile file(raw, chunk);
      EXPECT_EQ(streamall(file, maxchars), readall(raw, maxchars)) << "reads of " << chunk << ", pieces of " << maxchars;
    }
  }
}

TEST(TextStream, StopsAtCtrlZAndTellsAReadError) {
  // Both files are made with true as the last argument, but only the one without a Ctrl-Z ends in
  // a failure.
  testutil::ChunkedFile ended("one\r\n\x1Atwo\r\n", 2, true);
  bool failed = true;
  EXPECT_EQ(streamall(ended, 255, &failed).size(), 1u);
  EXPECT_FALSE(failed);  // the file is not read past the Ctrl-Z

  testutil::ChunkedFile broken("one\r\ntwo", 4, true);
  streamall(broken, 255, &failed);
  EXPECT_TRUE(failed);
}

// Texts of a few megabytes, long enough to be read on a thread: lines of
// every length cross the pieces the thread reads, in reads of any size;
// with the threads of the system, and taking turns.
TEST(TextStream, ReadAheadGivesTheSamePieces) {
  std::mt19937 random(11);
  for (int round = 0; round < 8; ++round) {
    std::optional<testutil::SerialThreads> serial;
    if (round >= 6) serial.emplace();
    host::Threads& threads = serial ? *serial : host::systemthreads();
    std::string raw;
    while (raw.size() < (size_t{3} << 20)) {
      raw.append(std::uniform_int_distribution<size_t>(0, round % 2 == 0 ? 80 : 2000)(random), 'x');
      raw += round % 3 == 0 ? "\n" : "\r\n";
      if (round == 5 && raw.size() % 7 == 0) raw.append(3, '\r');
    }
    if (round == 4) raw.insert(size_t{2} << 20, 1, kCtrlZ);
    size_t chunk = round % 6 == 1 ? 4093 : size_t{1} << 20;
    size_t maxchars = round == 2 ? 3 : round == 3 ? 5000 : 255;  // 5000: more than a piece keeps before it
    testutil::ChunkedFile file(raw, chunk);
    bool failed = true;
    ASSERT_EQ(streamall(file, maxchars, &failed, &threads), readall(raw, maxchars)) << "round " << round;
    EXPECT_FALSE(failed);
    if (serial) {
      EXPECT_EQ(serial->started(), 1u);
    }
  }
}

TEST(TextStream, ReadAheadTellsAReadError) {
  std::string raw;
  while (raw.size() < (size_t{2} << 20)) raw += "a line of a long text\r\n";
  testutil::ChunkedFile broken(raw, 5000, true);
  bool failed = false;
  EXPECT_EQ(streamall(broken, 255, &failed, &host::systemthreads()), readall(raw, 255));
  EXPECT_TRUE(failed);
}

// A stream given up halfway, its thread waiting for free pieces with the
// ring full, ends at once; with the threads taking turns too.
TEST(TextStream, ReadAheadEndsWithTheTextHalfRead) {
  std::string raw;
  while (raw.size() < (size_t{8} << 20)) raw += "a line of a long text\r\n";
  for (bool turns : {false, true}) {
    std::optional<testutil::SerialThreads> serial;
    if (turns) serial.emplace();
    testutil::ChunkedFile file(raw, size_t{1} << 16);
    TextStream stream(file, serial ? &*serial : &host::systemthreads());
    std::string_view line;
    while (stream.tell() < (size_t{3} << 19)) ASSERT_TRUE(stream.readline(255, line));
    EXPECT_EQ(line, "a line of a long text\n");
  }
}

TEST(ScanText, CountsLinesAndNotesTheEnd) {
  struct Case {
    std::string data;
    // Unlike the readers, scantext counts on past a Ctrl-Z: one that stands before the b still
    // leaves three lines in a text of a, b and c.
    int64_t lines;
    // True when text without a line end comes last. CRs and a closing Ctrl-Z are no text, so a
    // lone CR gives 0 lines and false.
    bool unterminated;
    // Only for a Ctrl-Z as the very last byte; CRs after it make this false.
    bool ctrlzlast;
  };
  std::vector<Case> cases = {
      {"", 0, false, false},
      {"a\r\nb\r\n", 2, false, false},
      {"a\r\nb", 2, true, false},
      {"a\r\nb\r\n\x1A", 2, false, true},
      {"a\r\nb\x1A", 2, true, true},
      {"a\r\n\x1A" "b\r\nc\r\n", 3, false, false},
      {"a\r\n\x1A", 1, false, true},
      {"\x1A", 0, false, true},
      {"\r", 0, false, false},
      {"ab\r\r\r\r", 1, true, false},  // the last read holds CRs only
      {"a\r\n\r\r\r\r\x1A", 1, false, true},
      {"ab\x1A\r\r", 1, true, false},
  };
  // Long texts, also read in large chunks: line ends in every byte, as many
  // as the counters of a chunk can hold, and lines of every length.
  std::string dense(70000, '\n');
  std::string sparse;
  for (int i = 0; i < 5000; ++i) sparse += std::string(static_cast<size_t>(i % 97), 'x') + "\r\n";
  cases.insert(cases.end(), {{dense, 70000, false, false}, {sparse + "end", 5001, true, false}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.substr(0, 20));
    testutil::ChunkedFile file(c.data, 3);
    TextTail tail = scantext(file);
    EXPECT_EQ(tail.lines, c.lines);
    EXPECT_EQ(tail.unterminated, c.unterminated);
    EXPECT_EQ(tail.ctrlzlast, c.ctrlzlast);
    // The large chunks check the count alone; the two flags were checked above with chunks of 3.
    for (size_t chunk : {size_t{1000}, size_t{65536}, size_t{1} << 20}) {
      testutil::ChunkedFile whole(c.data, chunk);
      EXPECT_EQ(scantext(whole).lines, c.lines) << chunk;
    }
  }
}

}  // namespace
}  // namespace dos
