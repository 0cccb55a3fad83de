// The site as a whole: which pages it has, and what every part of it
// shows alike.
#include "web/site.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/console.h"
#include "tests/web/siteboards.h"
#include "tests/web/wholesite.h"

namespace web {
namespace {

using testutil::find;
using testutil::hostileboard;
using testutil::page;
using testutil::rendersite;
using testutil::servedboard;
using testutil::site;

// The expected areas run 7, 2, 30, so pages follow the board's order and are not sorted by number.
// The whole list is compared, so an extra page or another order fails too.
TEST(RenderSite, PagesAreNamedByAreaNumbersWithTheIndexLast) {
  std::vector<std::string> names;
  for (const page& p : rendersite(hostileboard())) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"area-7.html", "area-2.html", "area-30.html", "new.html",
                                             "new.xml", "files.json", "index.html"}));
}

TEST(RenderSite, FilesLinkToWhereTheyAreDownloaded) {
  std::vector<page> pages = rendersite(servedboard());
  for (const char* name : {"area-1.html", "new.html"}) {
    const std::string& bytes = find(pages, name).bytes;
    EXPECT_NE(bytes.find("<tr><td><a href=\"https://example.org/c/up/A.ZIP\">A<wbr>.ZIP</a><td>"), std::string::npos)
        << name;
    // The file's url is already percent-encoded, so %26 stays, while the & of its query becomes
    // &amp; for the attribute. The name shown is escaped separately.
    EXPECT_NE(bytes.find("<a href=\"https://example.org/c/up/C%26D.ZIP?x=1&amp;y=2\">C&amp;D<wbr>.ZIP</a>"),
              std::string::npos)
        << name;
  }
  EXPECT_NE(find(pages, "area-1.html").bytes.find("<tr><td>B<wbr>.ZIP<td>"), std::string::npos) << "no link";
  const std::string& json = find(pages, "files.json").bytes;
  EXPECT_NE(json.find("{\"name\":\"A.ZIP\",\"url\":\"https://example.org/c/up/A.ZIP\",\"size\":1,"),
            std::string::npos);
  // A file without an address has no "url" key at all: "size" follows the name directly.
  EXPECT_NE(json.find("{\"name\":\"B.ZIP\",\"size\":2,"), std::string::npos);
  EXPECT_NE(json.find("\"url\":\"https://example.org/c/up/C%26D.ZIP?x=1\\u0026y=2\""), std::string::npos);
}

// A name the host holds as UTF-8 shows as it is on every page, in the feed
// and in files.json, and so does a board's name; the rest is code page 437.
TEST(RenderSite, NamesInUtf8ShowAsTheyAre) {
  if (!host::kNamesAreBytes) GTEST_SKIP() << "the host's names are converted to code page 437";
  site board;
  board.rundate = {2024, 5, 3};
  board.boardname = "Caf\xC3\xA9 <BBS>";
  // The two names spell the same letter in two ways, as the UTF-8 bytes C3 9C and as the code page
  // 437 byte 9A. The description is valid UTF-8 as well, but must still be read as code page 437.
  board.areas.push_back({1, "\x84pfel", {{"M\xC3\x9CSLI KORN.ZIP", 1, {2024, 5, 1}, true, {"\xC3\xA4"}},
                                          {"M\x9ASLI.ZIP", 1, {2024, 5, 1}, true, {}}}});
  std::vector<page> pages = rendersite(board);
  const std::string& area = find(pages, "area-1.html").bytes;
  EXPECT_NE(area.find("<tr><td>M\xC3\x9CSLI KORN<wbr>.ZIP<td>"), std::string::npos);
  // 0x9A alone is not valid UTF-8, so it is converted and comes out as C3 9C, the same bytes as in
  // the name above.
  EXPECT_NE(area.find("<tr><td>M\xC3\x9CSLI<wbr>.ZIP<td>"), std::string::npos) << "code page 437";
  // The bytes C3 and A4 are converted one by one, giving two characters instead of one.
  EXPECT_NE(area.find("<td>\xE2\x94\x9C\xC3\xB1</tr>"), std::string::npos) << "descriptions are code page 437";
  EXPECT_NE(area.find("<title>Area 1: \xC3\xA4pfel - Caf\xC3\xA9 &lt;BBS&gt;</title>"), std::string::npos);
  EXPECT_NE(find(pages, "files.json").bytes.find("{\"name\":\"M\xC3\x9CSLI KORN.ZIP\","), std::string::npos);
  const std::string& feed = find(pages, "new.xml").bytes;
  // The feed's title has the name without the <wbr> that the pages put before the extension.
  EXPECT_NE(feed.find("<title>M\xC3\x9CSLI KORN.ZIP - Area 1: \xC3\xA4pfel</title>"), std::string::npos);
  EXPECT_NE(feed.find("<name>Caf\xC3\xA9 &lt;BBS&gt;</name>"), std::string::npos);
}

}  // namespace
}  // namespace web
