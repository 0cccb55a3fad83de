#include "web/site.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "web/sha256.h"

namespace web {
namespace {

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
                                             "files.json", "index.html"}));
}

TEST(RenderSite, EveryPageStandsAloneWithItsOwnScriptAndStyleOnly) {
  const std::set<std::string> ours = {"index.html", "new.html", "files.json", "area-7.html",
                                      "area-2.html", "area-30.html"};
  for (const page& p : rendersite(hostileboard())) {
    if (p.name == "files.json") continue;
    SCOPED_TRACE(p.name);
    EXPECT_EQ(p.bytes.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(count(p.bytes, "<script"), 1u);
    EXPECT_EQ(count(p.bytes, "<style"), 1u);
    EXPECT_EQ(count(p.bytes, "<img"), 0u);
    EXPECT_EQ(count(p.bytes, "<b>"), 0u);
    EXPECT_EQ(count(p.bytes, " hidden"), 1u) << "only the filter box is hidden";
    std::string policy = between(p.bytes, "Content-Security-Policy\" content=\"", "\"");
    EXPECT_EQ(policy, "default-src 'none'; script-src " + hashof(between(p.bytes, "<script>", "</script>")) +
                          "; style-src " + hashof(between(p.bytes, "<style>", "</style>")) +
                          "; base-uri 'none'; form-action 'none'");
    EXPECT_LT(p.bytes.find("Content-Security-Policy"), p.bytes.find("<style>"));
    for (size_t at = p.bytes.find("href=\""); at != std::string::npos; at = p.bytes.find("href=\"", at + 1))
      EXPECT_TRUE(ours.count(between(p.bytes.substr(at), "href=\"", "\""))) << p.bytes.substr(at, 40);
  }
}

TEST(RenderSite, AreaPageListsItsFilesInOrderAsText) {
  std::vector<page> pages = rendersite(hostileboard());
  const std::string& area = find(pages, "area-7.html").bytes;
  EXPECT_NE(area.find("<title>Area 7: Tools &lt;b&gt;&amp;amp;&lt;/b&gt;</title>"), std::string::npos);
  EXPECT_NE(area.find("<p>3 files, 1254 bytes, 1 new.</p>"), std::string::npos);
  EXPECT_EQ(count(between(area, "<tbody>", "</tbody>"), "<tr>"), 3u);
  const std::string rows[] = {
      "<tr><td>ARJ.EXE<td>1234<td>1994-05-12<td><td>Archiver &lt;script&gt;document.title=&#39;x&#39;"
      "&lt;/script&gt;</tr>\n",
      "<tr><td>B&lt;I&gt;.ZIP<td>20<td>2024-05-01<td><span class=\"new\">new</span><td>first line\n"
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 second \xC3\xA4\n  third</tr>\n",
      "<tr><td>C.TXT<td>0<td>1999-12-31<td><td>No description</tr>\n"};
  size_t last = 0;
  for (const std::string& row : rows) {
    size_t at = area.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    EXPECT_GT(at, last);
    last = at;
  }
  EXPECT_NE(find(pages, "area-2.html").bytes.find("<p>No files.</p>"), std::string::npos);
  EXPECT_NE(find(pages, "area-30.html").bytes.find("<h1>Area 30</h1>"), std::string::npos)
      << "a name of blanks";
}

TEST(RenderSite, IndexAndNewFiles) {
  std::vector<page> pages = rendersite(hostileboard());
  const std::string& index = find(pages, "index.html").bytes;
  EXPECT_NE(index.find("Listed on 2024-05-03: 4 files, 1259 bytes, 2 new."), std::string::npos);
  std::string body = between(index, "<tbody>", "</tbody>");
  EXPECT_EQ(body,
            "\n<tr><td class=\"num\">7</td><td class=\"name\"><a href=\"area-7.html\">Tools &lt;b&gt;&amp;amp;"
            "&lt;/b&gt;</a></td><td class=\"num\">3</td><td class=\"num\">1254</td><td class=\"num\">1</td></tr>\n"
            "<tr><td class=\"num\">2</td><td class=\"name\"><a href=\"area-2.html\">Empty</a></td>"
            "<td class=\"num\">0</td><td class=\"num\">0</td><td class=\"num\">0</td></tr>\n"
            "<tr><td class=\"num\">30</td><td class=\"name\"><a href=\"area-30.html\">Area 30</a></td>"
            "<td class=\"num\">1</td><td class=\"num\">5</td><td class=\"num\">1</td></tr>\n");

  const std::string& fresh = find(pages, "new.html").bytes;
  EXPECT_EQ(count(fresh, "<section>"), 2u) << "areas without new files are left out";
  EXPECT_EQ(count(fresh, "<tr><td>"), 2u);
  EXPECT_LT(fresh.find("B&lt;I&gt;.ZIP"), fresh.find("D.ZIP"));
  EXPECT_EQ(fresh.find("ARJ.EXE"), std::string::npos);

  site quiet = hostileboard();
  for (sitearea& area : quiet.areas)
    for (sitefile& file : area.files) file.isnew = false;
  EXPECT_NE(find(rendersite(quiet), "new.html").bytes.find("<p>No new files.</p>"), std::string::npos);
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

}  // namespace
}  // namespace web
