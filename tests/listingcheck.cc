#include "tests/listingcheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/format.h"
#include "tests/testutil.h"

namespace testutil {

void expectlinenumbers(std::string_view listing) {
  std::vector<std::string_view> lines = splitlines(listing);
  std::vector<std::string> titles;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t field = lines[i].find("Line: =");
    if (field == std::string_view::npos) continue;
    std::string number(lines[i].substr(field + 7, 5));
    EXPECT_EQ(number, host::format("%05zu", i + 1)) << "title on line " << i + 1;
    titles.push_back(number);
  }
  // A contents entry ends in its number between two '=' and a blank; a
  // title line ends in a frame character instead.
  std::vector<std::string> contents;
  for (size_t at = listing.find("= \r\n"); at != std::string_view::npos; at = listing.find("= \r\n", at + 1))
    if (at >= 6 && listing[at - 6] == '=') contents.emplace_back(listing.substr(at - 5, 5));
  EXPECT_EQ(contents, titles);
  EXPECT_FALSE(titles.empty()) << "no area in the listing";
}

}  // namespace testutil
