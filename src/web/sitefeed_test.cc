/*
 * Renders whole boards through the test helpers and checks the text of new.xml, not the renderer's
 * methods one by one. The boards come from helpers or are built in place, and the tests then
 * change single fields and render again, so that a difference between two feeds can be laid to
 * those fields. Ids and links are gathered in document order, the feed's own before those of the
 * entries, and the expected indexes rest on that order.
 */
#include "web/site.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/web/siteboards.h"
#include "tests/web/wholesite.h"

namespace web {
namespace {

using testutil::between;
using testutil::count;
using testutil::find;
using testutil::hostileboard;
using testutil::rendersite;
using testutil::servedboard;
using testutil::site;

TEST(RenderSite, FeedOfTheNewFiles) {
  site board = hostileboard();
  board.boardname = "BBS";
  const std::string feed = find(rendersite(board), "new.xml").bytes;
  // rfind from position 0 can match only at the very start, so 0 means the feed begins with this
  // text; an XML declaration may have nothing before it, not even a space.
  EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n",
                       0),
            0u);
  EXPECT_EQ(between(feed, "</id>\n<title>", "</title>"), "New files - BBS");
  EXPECT_EQ(between(feed, "<updated>", "</updated>"), "2024-05-03T00:00:00Z") << "the day of the list";
  EXPECT_EQ(count(feed, "<entry>"), 2u);
  std::string first = between(feed, "<entry>", "</entry>");
  // The area's name holds markup and a literal "&amp;", whose ampersand is escaped once more to
  // "&amp;amp;", so a reader shows the name as it was typed.
  EXPECT_EQ(between(first, "<title>", "</title>"), "B&lt;I&gt;.ZIP - Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;");
  EXPECT_EQ(between(first, "<updated>", "</updated>"), "2024-05-01T00:00:00Z");
  // The description's lines are joined by newlines and keep their leading spaces; the bytes
  // expected here are UTF-8 for box-drawing characters and an a with diaeresis.
  EXPECT_EQ(between(first, "<content type=\"text\">", "</content>"),
            "first line\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 second \xC3\xA4\n  third");
  EXPECT_NE(first.find("<link rel=\"alternate\" type=\"text/html\" href=\"area-7.html\"/>"), std::string::npos);
  EXPECT_GT(feed.find("D.ZIP - Area 30</title>"), feed.find("B&lt;I&gt;.ZIP")) << "in listing order";
}

// An entry keeps its id from run to run, whatever else changes on the board,
// and a file uploaded again (another date) is another entry.
TEST(RenderSite, FeedIdsAreNamedByBoardAreaFileAndDate) {
  auto ids = [](const site& board) {
    // Each search starts one past the last match, and the cut at the match makes between() see
    // that id first.
    std::string feed = find(rendersite(board), "new.xml").bytes;
    std::vector<std::string> found;
    for (size_t at = feed.find("<id>"); at != std::string::npos; at = feed.find("<id>", at + 1))
      found.push_back(between(feed.substr(at), "<id>", "</id>"));
    return found;
  };
  site board = hostileboard();
  std::vector<std::string> before = ids(board);
  // An assertion that stops the test, since the indexes used below would otherwise run past the
  // end.
  ASSERT_EQ(before.size(), 3u) << "the feed's and two entries'";
  for (const std::string& id : before) {
    // "urn:uuid:" is 9 characters and the UUID 36, so 45. The version digit is the UUID's
    // character 14, at 9 + 14 = 23, and the variant digit its character 19, at 28. Two bits of the
    // variant are fixed and two come from the hash, which leaves 8, 9, a or b.
    EXPECT_EQ(id.size(), 45u) << id;
    EXPECT_EQ(id.rfind("urn:uuid:", 0), 0u) << id;
    EXPECT_EQ(id[23], '8') << "version 8: " << id;
    EXPECT_NE(std::string("89ab").find(id[28]), std::string::npos) << "variant: " << id;
  }
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), 3u);

  board.rundate = {2024, 5, 4};
  // The file made new is listed ahead of the others, so its entry takes index 1 and the two
  // earlier entries move up to 2 and 3.
  board.areas[0].files[0].isnew = true;
  board.areas[0].files[1].description = {"changed"};
  std::vector<std::string> after = ids(board);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(after[3], before[2]);

  // files[1] is the entry at index 2 now; its date is part of the hashed name, unlike the
  // description changed above.
  board.areas[0].files[1].date = {2024, 5, 2};
  EXPECT_NE(ids(board)[2], before[1]);
  board.boardname = "Another board";
  EXPECT_NE(ids(board)[0], before[0]);
}

TEST(RenderSite, FeedDatesAreRealDays) {
  site board;
  board.rundate = {2024, 5, 3};
  // Days past the month's end, a zero month and day, and month 15 are each moved to the nearest
  // real value, the month first because the day's limit depends on it: February 31 becomes 28 in
  // 2023, and February 30 becomes 29 in the leap year 2024.
  board.areas.push_back({1, "A", {{"X", 1, {2023, 2, 31}, true, {}}, {"Y", 1, {1980, 0, 0}, true, {}},
                                  {"Z", 1, {2024, 2, 30}, true, {}}, {"W", 1, {2024, 15, 1}, true, {}}}});
  std::string feed = find(rendersite(board), "new.xml").bytes;
  std::vector<std::string> dates;
  for (size_t at = feed.find("<entry>"); at != std::string::npos; at = feed.find("<entry>", at + 1))
    dates.push_back(between(feed.substr(at), "<updated>", "</updated>"));
  EXPECT_EQ(dates, (std::vector<std::string>{"2023-02-28T00:00:00Z", "1980-01-01T00:00:00Z",
                                             "2024-02-29T00:00:00Z", "2024-12-01T00:00:00Z"}));
}

// With the site's address the feed's links are absolute, and an entry
// links to its file's download where it has one; without it the feed
// links to the pages by their names.
TEST(RenderSite, FeedLinksWithTheSitesAddress) {
  auto links = [](const site& board) {
    std::string feed = find(rendersite(board), "new.xml").bytes;
    std::vector<std::string> found;
    for (size_t at = feed.find("<link "); at != std::string::npos; at = feed.find("<link ", at + 1))
      found.push_back(between(feed.substr(at), "<link ", "/>"));
    return found;
  };
  site board = servedboard();
  // The files' own addresses are not used while the site has none, so the entries link to their
  // area pages.
  EXPECT_EQ(links(board), (std::vector<std::string>{
                              "rel=\"self\" type=\"application/atom+xml\" href=\"new.xml\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"new.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-1.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-1.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-2.html\""}));
  std::string before = find(rendersite(board), "new.xml").bytes;
  // The ampersand shows that the address is escaped inside the attribute. The last entry's file
  // has no address of its own, so it still links to its area page, now in absolute form.
  board.siteaddress = "https://bbs.example.org/files/&/";
  EXPECT_EQ(links(board), (std::vector<std::string>{
                              "rel=\"self\" type=\"application/atom+xml\" href=\"https://bbs.example.org/files/&amp;/new.xml\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example.org/files/&amp;/new.html\"",
                              "rel=\"alternate\" href=\"https://example.org/c/up/A.ZIP\"",
                              "rel=\"alternate\" href=\"https://example.org/c/up/C%26D.ZIP?x=1&amp;y=2\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example.org/files/&amp;/area-2.html\""}));
  std::string after = find(rendersite(board), "new.xml").bytes;
  EXPECT_EQ(between(after, "<id>", "</id>"), between(before, "<id>", "</id>")) << "the feed keeps its id";
}

}  // namespace
}  // namespace web
