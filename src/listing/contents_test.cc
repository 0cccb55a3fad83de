#include <gtest/gtest.h>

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
    EXPECT_EQ(entry.size(), 79u) << c.namelength;
    size_t shown = std::min<size_t>(c.namelength, 69);
    EXPECT_EQ(entry, " " + name.substr(0, shown) + std::string(c.blanks, ' ') + std::string(c.dots, '.') +
                         " =#####= ")
        << c.namelength;
  }
}

TEST(ContentsEntry, BlanksInsideTheNameStayAndLineEndsBecomeBlanks) {
  EXPECT_EQ(contentsentry("My Games"), " My Games " + std::string(60, '.') + " =#####= ");
  EXPECT_EQ(contentsentry("My\nGames"), " My Games " + std::string(60, '.') + " =#####= ");
}

}  // namespace
}  // namespace listing
