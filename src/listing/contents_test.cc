/*
 * Pins the fixed layout of a contents entry, on which fillplaceholder relies when it later writes
 * a line number over the "#####" in place.
 */
#include <gtest/gtest.h>

#include "host/memoryfile.h"
#include "listing/passes.h"

namespace listing {
namespace {

TEST(ContentsEntry, FillsWithDotsAfterOneBlank) {
  struct Case {
    size_t namelength;
    size_t dots;
    size_t blanks;  // between the name and the dots
  } cases[] = {{5, 63, 1}, {68, 0, 1}, {69, 0, 0}, {80, 0, 0}};
  for (const Case& c : cases) {
    std::string name(c.namelength, 'N');
    std::string entry = contentsentry(name);
    // One blank, 69 name columns and the nine characters of " =#####= "; CR LF makes it 81 bytes
    // in the file.
    EXPECT_EQ(entry.size(), 79u) << c.namelength;
    size_t shown = std::min<size_t>(c.namelength, 69);
    std::string expected(1, ' ');
    expected.append(shown, 'N').append(c.blanks, ' ').append(c.dots, '.').append(" =#####= ");
    EXPECT_EQ(entry, expected)
        << c.namelength;
  }
}

TEST(ContentsEntry, BlanksInsideTheNameStayAndLineEndsBecomeBlanks) {
  EXPECT_EQ(contentsentry("My Games"), " My Games " + std::string(60, '.') + " =#####= ");
  EXPECT_EQ(contentsentry("My\nGames"), " My Games " + std::string(60, '.') + " =#####= ");
}

// Longer numbers run over the "=" and the blank after it: 123456 + 1 + 4 = 123461 takes six
// places. 9999996 would give eight digits and reach the CR, so the placeholder stays.
TEST(FillPlaceholder, WritesUpToSevenDigitsAndNeverTheLineEnd) {
  struct Case {
    int64_t lines;
    const char* shown;
  } cases[] = {{37, " =00042= "}, {99990, " =99995= "}, {123456, " =123461 "},
               {9999990, " =9999995"}, {9999996, " =#####= "}};
  // The number is lines + 4 once the entry itself (one line) is written.
  for (const Case& c : cases) {
    std::string bytes;
    dos::TextOut listing(std::make_unique<host::MemoryFile>(&bytes), "listing", c.lines);
    contentsplace place{listing.position()};
    listing.write(contentsentry("Games") + "\n");
    fillplaceholder(listing, place, 0);
    // In the last case nothing is overwritten, so it is close() that brings the buffered entry
    // into `bytes`.
    EXPECT_TRUE(listing.close().ok);
    EXPECT_EQ(bytes.substr(70), std::string(c.shown) + "\r\n") << c.lines;
  }
}

}  // namespace
}  // namespace listing
