/*
 * Checks that the read loop passes on the bytes unchanged and in order, ends early on request and
 * still delivers what came before a read error.
 */
#include "host/readpieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testutil.h"

namespace host {
namespace {

TEST(ReadPieces, HandsOverTheWholeFileInBoundedPieces) {
  std::string data;
  // 7 is odd, so the bytes run through all 256 values, NUL and line ends included, before they
  // repeat.
  for (size_t i = 0; i < 2 * kReadPiece + 1000; ++i) data += static_cast<char>(i * 7);
  for (size_t chunk : {size_t{1000}, 4 * kReadPiece}) {
    testutil::ChunkedFile file(data, chunk);
    std::string got;
    size_t pieces = 0;
    EXPECT_TRUE(readpieces(file, [&](std::string_view piece) {
      EXPECT_FALSE(piece.empty());
      EXPECT_LE(piece.size(), kReadPiece);
      got += piece;
      ++pieces;
      return true;
    }));
    EXPECT_EQ(got, data) << chunk;
    // 132072 bytes make 133 pieces of at most 1000, or 65536 + 65536 + 1000 when the buffer is the
    // limit.
    EXPECT_EQ(pieces, chunk == 1000 ? (data.size() + 999) / 1000 : 3u);
  }
}

TEST(ReadPieces, StopsWhenTheTakerSaysSo) {
  testutil::ChunkedFile file(std::string(10, 'x'), 3);
  int calls = 0;
  EXPECT_TRUE(readpieces(file, [&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2);
}

TEST(ReadPieces, ReportsAReadErrorAfterThePiecesBeforeIt) {
  testutil::ChunkedFile file("before", 6, true);
  std::string got;
  EXPECT_FALSE(readpieces(file, [&](std::string_view piece) {
    got += piece;
    return true;
  }));
  EXPECT_EQ(got, "before");
}

}  // namespace
}  // namespace host
