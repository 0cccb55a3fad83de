#include "web/site.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "host/console.h"
#include "tests/web/wholesite.h"
#include "web/sha256.h"

namespace web {
namespace {

using testutil::page;
using testutil::rendersite;
using testutil::site;

site hostileboard() {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back(
      {7,
       "Tools <b>&amp;</b>",
       {{"ARJ.EXE", 1234, {1994, 5, 12}, false, {"Archiver <script>document.title='x'</script>"}},
        {"B<I>.ZIP", 20, {2024, 5, 1}, true, {"first line", "\xC9\xCD\xBB second \x84", "  third"}},
        {"C.TXT", 0, {1999, 12, 31}, false, {"No description"}}}});
  board.areas.push_back({2, "Empty", {}});
  board.areas.push_back({30, "   ", {{"D.ZIP", 5, {2024, 5, 2}, true, {}}}});
  return board;
}

const page& find(const std::vector<page>& pages, const std::string& name) {
  for (const page& p : pages)
    if (p.name == name) return p;
  throw std::runtime_error("no page " + name);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The text between the first `open` and the `close` after it.
std::string between(const std::string& text, const std::string& open, const std::string& close) {
  size_t start = text.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  return text.substr(start, text.find(close, start) - start);
}

std::string hashof(const std::string& text) {
  auto digest = sha256(text);
  return "'sha256-" + base64(std::string(digest.begin(), digest.end())) + "'";
}

TEST(RenderSite, PagesAreNamedByAreaNumbersWithTheIndexLast) {
  std::vector<std::string> names;
  for (const page& p : rendersite(hostileboard())) names.push_back(p.name);
  EXPECT_EQ(names, (std::vector<std::string>{"area-7.html", "area-2.html", "area-30.html", "new.html",
                                             "new.xml", "files.json", "index.html"}));
}

TEST(RenderSite, EveryPageStandsAloneWithItsOwnScriptAndStyleOnly) {
  const std::set<std::string> ours = {"index.html", "new.html", "new.xml", "files.json", "area-7.html",
                                      "area-2.html", "area-30.html"};
  for (const page& p : rendersite(hostileboard())) {
    if (p.name == "files.json" || p.name == "new.xml") continue;
    bool index = p.name == "index.html";
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.bytes.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(count(p.bytes, "<script"), 1u);
    EXPECT_EQ(count(p.bytes, "<style"), 1u);
    EXPECT_EQ(count(p.bytes, "<img"), 0u);
    EXPECT_EQ(count(p.bytes, "<b>"), 0u);
    EXPECT_EQ(count(p.bytes, " hidden"), index ? 2u : 1u) << "only the filter box and the files found are hidden";
    // The index alone fetches: files.json, for its search.
    std::string policy = between(p.bytes, "Content-Security-Policy\" content=\"", "\"");
    EXPECT_EQ(policy, "default-src 'none'; script-src " + hashof(between(p.bytes, "<script>", "</script>")) +
                          "; style-src " + hashof(between(p.bytes, "<style>", "</style>")) +
                          "; base-uri 'none'; form-action 'none'" + (index ? "; connect-src 'self'" : ""));
    EXPECT_LT(p.bytes.find("Content-Security-Policy"), p.bytes.find("<style>"));
    for (size_t at = p.bytes.find("href=\""); at != std::string::npos; at = p.bytes.find("href=\"", at + 1))
      EXPECT_TRUE(ours.count(between(p.bytes.substr(at), "href=\"", "\""))) << p.bytes.substr(at, 40);
  }
}

TEST(RenderSite, AreaPageListsItsFilesInOrderAsText) {
  std::vector<page> pages = rendersite(hostileboard());
  const std::string& area = find(pages, "area-7.html").bytes;
  EXPECT_NE(area.find("<title>Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;</title>"), std::string::npos);
  EXPECT_NE(area.find("<p>3 files, <span title=\"1,254 bytes\">1.2 KB</span>, 1 new.</p>"), std::string::npos);
  EXPECT_EQ(count(between(area, "<tbody>", "</tbody>"), "<tr>"), 3u);
  const std::string rows[] = {
      "<tr><td>ARJ<wbr>.EXE<td title=\"1,234 bytes\">1.2 KB<td>1994-05-12<td><td>Archiver &lt;script&gt;document.title=&#39;x&#39;"
      "&lt;/script&gt;</tr>\n",
      "<tr><td>B&lt;I&gt;<wbr>.ZIP<td>20 bytes<td>2024-05-01<td><span class=\"new\">new</span><td>first line\n"
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 second \xC3\xA4\n  third</tr>\n",
      "<tr><td>C<wbr>.TXT<td>0 bytes<td>1999-12-31<td><td>No description</tr>\n"};
  size_t last = 0;
  for (const std::string& row : rows) {
    size_t at = area.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    EXPECT_GT(at, last);
    last = at;
  }
  EXPECT_NE(find(pages, "area-2.html").bytes.find("<p>Not available: the area has no files.</p>"), std::string::npos);
  EXPECT_NE(find(pages, "area-30.html").bytes.find("<h1>Area 30</h1>"), std::string::npos)
      << "a name of blanks";
}

TEST(RenderSite, IndexAndNewFiles) {
  std::vector<page> pages = rendersite(hostileboard());
  const std::string& index = find(pages, "index.html").bytes;
  EXPECT_NE(index.find("Listed on 2024-05-03: 4 files, <span title=\"1,259 bytes\">1.2 KB</span>, 2 new."),
            std::string::npos);
  // The area without files stays, marked as the listing marks it.
  std::string body = between(between(index, "class=\"areas\"", "</table>"), "<tbody>", "</tbody>");
  EXPECT_EQ(body,
            "\n<tr><td class=\"num\">7</td><td class=\"name\"><a href=\"area-7.html\">Tools &lt;b&gt;&amp;amp;"
            "&lt;/b&gt;</a></td><td class=\"num\">3</td><td class=\"num\" title=\"1,254 bytes\">1.2 KB</td>"
            "<td class=\"num\">1</td></tr>\n"
            "<tr><td class=\"num\">2</td><td class=\"name\"><a href=\"area-2.html\">Empty</a> "
            "<span class=\"off\">not available</span></td>"
            "<td class=\"num\">0</td><td class=\"num\">0 bytes</td><td class=\"num\">0</td></tr>\n"
            "<tr><td class=\"num\">30</td><td class=\"name\"><a href=\"area-30.html\">Area 30</a></td>"
            "<td class=\"num\">1</td><td class=\"num\">5 bytes</td><td class=\"num\">1</td></tr>\n");
  EXPECT_NE(index.find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\""),
            std::string::npos);

  const std::string& fresh = find(pages, "new.html").bytes;
  EXPECT_EQ(count(fresh, "<section>"), 2u) << "areas without new files are left out";
  EXPECT_EQ(count(fresh, "<tr><td>"), 2u);
  EXPECT_LT(fresh.find("B&lt;I&gt;<wbr>.ZIP"), fresh.find("D<wbr>.ZIP"));
  EXPECT_EQ(fresh.find("ARJ"), std::string::npos);
  EXPECT_NE(fresh.find("<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\""),
            std::string::npos);

  site quiet = hostileboard();
  for (sitearea& area : quiet.areas)
    for (sitefile& file : area.files) file.isnew = false;
  EXPECT_NE(find(rendersite(quiet), "new.html").bytes.find("<p>No new files.</p>"), std::string::npos);
}

// The rows of one area with a file of each size, in order.
std::string sizerows(const std::vector<int64_t>& sizes) {
  site board;
  board.areas.push_back({1, "Sizes", {}});
  for (int64_t size : sizes) board.areas[0].files.push_back({"F", size, {2024, 5, 1}, false, {"d"}});
  return between(find(rendersite(board), "area-1.html").bytes, "<tbody>\n", "</tbody>");
}

TEST(RenderSite, SizesReadableAtAGlanceWithTheExactCountAsTitle) {
  struct Case {
    int64_t bytes;
    const char* cell;
  } cases[] = {
      {0, "<td>0 bytes"},
      {1, "<td>1 byte"},
      {1023, "<td>1023 bytes"},
      {1024, "<td title=\"1,024 bytes\">1.0 KB"},
      {10188, "<td title=\"10,188 bytes\">9.9 KB"},
      {10189, "<td title=\"10,189 bytes\">10 KB"},  // 9.95 rounds to ten: no decimal from ten on
      {87203, "<td title=\"87,203 bytes\">85 KB"},
      {1048063, "<td title=\"1,048,063 bytes\">1023 KB"},
      {1048064, "<td title=\"1,048,064 bytes\">1.0 MB"},  // 1023.5 KB rounds into the next unit
      {2394102, "<td title=\"2,394,102 bytes\">2.3 MB"},
      {int64_t{5} << 40, "<td title=\"5,497,558,138,880 bytes\">5.0 TB"},
      {int64_t{1} << 60, "<td title=\"1,152,921,504,606,846,976 bytes\">1024 PB"},  // no unit past PB
  };
  std::vector<int64_t> sizes;
  std::string want;
  for (const Case& c : cases) {
    sizes.push_back(c.bytes);
    want += std::string("<tr><td>F") + c.cell + "<td>2024-05-01<td><td>d</tr>\n";
  }
  EXPECT_EQ(sizerows(sizes), want);
}

TEST(RenderSite, TheBoardsNameHeadsEveryPageEscaped) {
  site board = hostileboard();
  board.boardname = "The <Dark> Side \x84 & Co";
  const std::string name = "The &lt;Dark&gt; Side \xC3\xA4 &amp; Co";
  std::map<std::string, std::string> titles = {{"index.html", "File list"},
                                                {"new.html", "New files"},
                                                {"new.xml", "New files"},
                                                {"area-7.html", "Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;"},
                                                {"area-2.html", "Area 2: Empty"},
                                                {"area-30.html", "Area 30"}};
  for (const page& p : rendersite(board)) {
    if (p.name == "files.json") continue;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(between(p.bytes, "<title>", "</title>"), titles.at(p.name) + " - " + name);
    if (p.name != "new.xml") {
      EXPECT_NE(p.bytes.find("<body>\n<p class=\"board\"><a href=\"index.html\">" + name + "</a></p>\n"),
                std::string::npos);
    }
  }
  // A name of blanks is no name.
  board.boardname = "   ";
  for (const page& p : rendersite(board)) {
    if (p.name == "files.json") continue;
    EXPECT_EQ(between(p.bytes, "<title>", "</title>"), titles.at(p.name));
  }
}

TEST(RenderSite, FeedOfTheNewFiles) {
  site board = hostileboard();
  board.boardname = "BBS";
  const std::string feed = find(rendersite(board), "new.xml").bytes;
  EXPECT_EQ(feed.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n",
                       0),
            0u);
  EXPECT_EQ(between(feed, "</id>\n<title>", "</title>"), "New files - BBS");
  EXPECT_EQ(between(feed, "<updated>", "</updated>"), "2024-05-03T00:00:00Z") << "the day of the list";
  EXPECT_EQ(count(feed, "<entry>"), 2u);
  std::string first = between(feed, "<entry>", "</entry>");
  EXPECT_EQ(between(first, "<title>", "</title>"), "B&lt;I&gt;.ZIP - Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;");
  EXPECT_EQ(between(first, "<updated>", "</updated>"), "2024-05-01T00:00:00Z");
  EXPECT_EQ(between(first, "<content type=\"text\">", "</content>"),
            "first line\n\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 second \xC3\xA4\n  third");
  EXPECT_NE(first.find("<link rel=\"alternate\" type=\"text/html\" href=\"area-7.html\"/>"), std::string::npos);
  EXPECT_GT(feed.find("D.ZIP - Area 30</title>"), feed.find("B&lt;I&gt;.ZIP")) << "in listing order";
}

// An entry keeps its id from run to run, whatever else changes on the board,
// and a file uploaded again (another date) is another entry.
TEST(RenderSite, FeedIdsAreNamedByBoardAreaFileAndDate) {
  auto ids = [](const site& board) {
    std::string feed = find(rendersite(board), "new.xml").bytes;
    std::vector<std::string> found;
    for (size_t at = feed.find("<id>"); at != std::string::npos; at = feed.find("<id>", at + 1))
      found.push_back(between(feed.substr(at), "<id>", "</id>"));
    return found;
  };
  site board = hostileboard();
  std::vector<std::string> before = ids(board);
  ASSERT_EQ(before.size(), 3u) << "the feed's and two entries'";
  for (const std::string& id : before) {
    EXPECT_EQ(id.size(), 45u) << id;
    EXPECT_EQ(id.rfind("urn:uuid:", 0), 0u) << id;
    EXPECT_EQ(id[23], '8') << "version 8: " << id;
    EXPECT_NE(std::string("89ab").find(id[28]), std::string::npos) << "variant: " << id;
  }
  EXPECT_EQ(std::set<std::string>(before.begin(), before.end()).size(), 3u);

  board.rundate = {2024, 5, 4};
  board.areas[0].files[0].isnew = true;
  board.areas[0].files[1].description = {"changed"};
  std::vector<std::string> after = ids(board);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0], before[0]);
  EXPECT_EQ(after[2], before[1]);
  EXPECT_EQ(after[3], before[2]);

  board.areas[0].files[1].date = {2024, 5, 2};
  EXPECT_NE(ids(board)[2], before[1]);
  board.boardname = "Another board";
  EXPECT_NE(ids(board)[0], before[0]);
}

TEST(RenderSite, FeedDatesAreRealDays) {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back({1, "A", {{"X", 1, {2023, 2, 31}, true, {}}, {"Y", 1, {1980, 0, 0}, true, {}},
                                  {"Z", 1, {2024, 2, 30}, true, {}}, {"W", 1, {2024, 15, 1}, true, {}}}});
  std::string feed = find(rendersite(board), "new.xml").bytes;
  std::vector<std::string> dates;
  for (size_t at = feed.find("<entry>"); at != std::string::npos; at = feed.find("<entry>", at + 1))
    dates.push_back(between(feed.substr(at), "<updated>", "</updated>"));
  EXPECT_EQ(dates, (std::vector<std::string>{"2023-02-28T00:00:00Z", "1980-01-01T00:00:00Z",
                                             "2024-02-29T00:00:00Z", "2024-12-01T00:00:00Z"}));
}

TEST(RenderSite, FilesJson) {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back(
      {7, "A \"q\" <\\>", {{"X.ZIP", 12, {1994, 5, 12}, true, {"one \x84", "", "t\x01"}}, {"Y", 0, {1980, 0, 0}, false, {}}}});
  board.areas.push_back({9, "", {}});
  EXPECT_EQ(find(rendersite(board), "files.json").bytes,
            "{\"version\":1,\"date\":\"2024-05-03\",\n"
            "\"areas\":[\n"
            "{\"number\":7,\"name\":\"A \\\"q\\\" \\u003c\\\\\\u003e\",\"page\":\"area-7.html\",\"files\":[\n"
            "{\"name\":\"X.ZIP\",\"size\":12,\"date\":\"1994-05-12\",\"new\":true,"
            "\"description\":[\"one \xC3\xA4\",\"\",\"t\\u0001\"]},\n"
            "{\"name\":\"Y\",\"size\":0,\"date\":\"1980-00-00\",\"new\":false,\"description\":[]}]},\n"
            "{\"number\":9,\"name\":\"\",\"page\":\"area-9.html\",\"files\":[]}\n"
            "],\n\"totals\":{\"files\":2,\"bytes\":12,\"new\":1}}\n");
}

// A board whose drive C: is served: its files link to where they are
// downloaded, on every page that lists them and in files.json.
site servedboard() {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back({1,
                         "Up",
                         {{"A.ZIP", 1, {2024, 5, 1}, true, {"a"}, "https://example.org/c/up/A.ZIP"},
                          {"B.ZIP", 2, {2020, 1, 1}, false, {"b"}},
                          {"C&D.ZIP", 3, {2024, 5, 2}, true, {}, "https://example.org/c/up/C%26D.ZIP?x=1&y=2"}}});
  board.areas.push_back({2, "Off", {{"E.ZIP", 4, {2024, 5, 2}, true, {"e"}}}});
  return board;
}

TEST(RenderSite, FilesLinkToWhereTheyAreDownloaded) {
  std::vector<page> pages = rendersite(servedboard());
  for (const char* name : {"area-1.html", "new.html"}) {
    const std::string& bytes = find(pages, name).bytes;
    EXPECT_NE(bytes.find("<tr><td><a href=\"https://example.org/c/up/A.ZIP\">A<wbr>.ZIP</a><td>"), std::string::npos)
        << name;
    EXPECT_NE(bytes.find("<a href=\"https://example.org/c/up/C%26D.ZIP?x=1&amp;y=2\">C&amp;D<wbr>.ZIP</a>"),
              std::string::npos)
        << name;
  }
  EXPECT_NE(find(pages, "area-1.html").bytes.find("<tr><td>B<wbr>.ZIP<td>"), std::string::npos) << "no link";
  const std::string& json = find(pages, "files.json").bytes;
  EXPECT_NE(json.find("{\"name\":\"A.ZIP\",\"url\":\"https://example.org/c/up/A.ZIP\",\"size\":1,"),
            std::string::npos);
  EXPECT_NE(json.find("{\"name\":\"B.ZIP\",\"size\":2,"), std::string::npos);
  EXPECT_NE(json.find("\"url\":\"https://example.org/c/up/C%26D.ZIP?x=1\\u0026y=2\""), std::string::npos);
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
  EXPECT_EQ(links(board), (std::vector<std::string>{
                              "rel=\"self\" type=\"application/atom+xml\" href=\"new.xml\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"new.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-1.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-1.html\"",
                              "rel=\"alternate\" type=\"text/html\" href=\"area-2.html\""}));
  std::string before = find(rendersite(board), "new.xml").bytes;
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

// A name the host holds as UTF-8 shows as it is on every page, in the feed
// and in files.json, and so does a board's name; the rest is code page 437.
TEST(RenderSite, NamesInUtf8ShowAsTheyAre) {
  if (!host::kNamesAreBytes) GTEST_SKIP() << "the host's names are converted to code page 437";
  site board;
  board.rundate = {2024, 5, 3};
  board.boardname = "Caf\xC3\xA9 <BBS>";
  board.areas.push_back({1, "\x84pfel", {{"M\xC3\x9CSLI KORN.ZIP", 1, {2024, 5, 1}, true, {"\xC3\xA4"}},
                                          {"M\x9ASLI.ZIP", 1, {2024, 5, 1}, true, {}}}});
  std::vector<page> pages = rendersite(board);
  const std::string& area = find(pages, "area-1.html").bytes;
  EXPECT_NE(area.find("<tr><td>M\xC3\x9CSLI KORN<wbr>.ZIP<td>"), std::string::npos);
  EXPECT_NE(area.find("<tr><td>M\xC3\x9CSLI<wbr>.ZIP<td>"), std::string::npos) << "code page 437";
  EXPECT_NE(area.find("<td>\xE2\x94\x9C\xC3\xB1</tr>"), std::string::npos) << "descriptions are code page 437";
  EXPECT_NE(area.find("<title>Area 1: \xC3\xA4pfel - Caf\xC3\xA9 &lt;BBS&gt;</title>"), std::string::npos);
  EXPECT_NE(find(pages, "files.json").bytes.find("{\"name\":\"M\xC3\x9CSLI KORN.ZIP\","), std::string::npos);
  const std::string& feed = find(pages, "new.xml").bytes;
  EXPECT_NE(feed.find("<title>M\xC3\x9CSLI KORN.ZIP - Area 1: \xC3\xA4pfel</title>"), std::string::npos);
  EXPECT_NE(feed.find("<name>Caf\xC3\xA9 &lt;BBS&gt;</name>"), std::string::npos);
}

}  // namespace
}  // namespace web
