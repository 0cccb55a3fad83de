/*
 * Renders small boards held in memory and compares the bytes of the pages with exact strings, so a
 * change of markup in the renderer has to be matched here. All but the size test start from
 * hostileboard(), whose names and descriptions hold tags, entities and blanks. rendersite() gives
 * the pages, find() picks one by name, and between() and count() look inside it.
 */
#include "web/site.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/web/siteboards.h"
#include "tests/web/wholesite.h"
#include "web/sha256.h"

namespace web {
namespace {

using testutil::between;
using testutil::count;
using testutil::find;
using testutil::hostileboard;
using testutil::page;
using testutil::rendersite;
using testutil::site;

// The form a Content-Security-Policy wants for an inline block: the base64 of the digest's raw
// bytes, not of its hex text, with the single quotes as part of the value.
std::string hashof(const std::string& text) {
  auto digest = sha256(text);
  return "'sha256-" + base64(std::string(digest.begin(), digest.end())) + "'";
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
    // The hashes are computed from the page's own blocks, because a browser hashes the exact text
    // between the tags: with one blank more in the script and the old hash, the script would not
    // run.
    EXPECT_EQ(policy, "default-src 'none'; script-src " + hashof(between(p.bytes, "<script>", "</script>")) +
                          "; style-src " + hashof(between(p.bytes, "<style>", "</style>")) +
                          "; base-uri 'none'; form-action 'none'" + (index ? "; connect-src 'self'" : ""));
    // A policy in a meta element doesn't cover what stands before it, so it has to come ahead of
    // the style.
    EXPECT_LT(p.bytes.find("Content-Security-Policy"), p.bytes.find("<style>"));
    for (size_t at = p.bytes.find("href=\""); at != std::string::npos; at = p.bytes.find("href=\"", at + 1))
      EXPECT_TRUE(ours.count(between(p.bytes.substr(at), "href=\"", "\""))) << p.bytes.substr(at, 40);
  }
}

TEST(RenderSite, AreaPageListsItsFilesInOrderAsText) {
  std::vector<page> pages = rendersite(hostileboard());
  const std::string& area = find(pages, "area-7.html").bytes;
  // The name holds an entity as plain text, so its ampersand is escaped too: &amp; comes out as
  // &amp;amp;, and a browser shows what the board wrote.
  EXPECT_NE(area.find("<title>Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;</title>"), std::string::npos);
  // 1,234 + 20 + 0 = 1,254 bytes, and 1,254 / 1024 = 1.22, shown as 1.2 KB.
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
    // A missing row has to end the test here: npos is the largest size_t, so it would pass the
    // check of the order below and spoil `last` for the next row.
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
  // Sums over the three areas: 3 + 0 + 1 files, 1,254 + 0 + 5 bytes, 1 + 0 + 1 new.
  EXPECT_NE(index.find("Listed on 2024-05-03: 4 files, <span title=\"1,259 bytes\">1.2 KB</span>, 2 new."),
            std::string::npos);
  // The area without files stays, marked as the listing marks it.
  std::string body = between(between(index, "class=\"areas\"", "</table>"), "<tbody>", "</tbody>");
  // Comparing the whole body fixes the order as well, which is 7, 2, 30 and so not by number, and
  // lets no further row in. A size has a title just where the cell rounds it: 1.2 KB has one, 5
  // bytes has none.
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

  // The same board with each file's flag off: new.html is still made, with a sentence in place of
  // the sections.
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

// From KB on, a value under ten has one decimal and a larger one none, and rounding can move it up
// a unit. 10,188 / 1024 = 9.949 gives 9.9 KB, one byte more gives 10 KB, and 1,048,063 / 1024 =
// 1023.499 stays 1023 KB.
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
  // The sizes all go into one area, so one rendering covers them, and a row out of place fails as
  // well as a wrong cell.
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
  // Byte 0x84 is ä in DOS code page 437, and the page must hold it as UTF-8, C3 A4. The blank
  // after the escape ends it: a hex digit there would be read as part of it.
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
    // at() throws for a page the map lacks, so a new page needs its title added above.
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

}  // namespace
}  // namespace web
