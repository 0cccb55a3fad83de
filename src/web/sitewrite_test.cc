#include "web/sitewrite.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "tests/forwardingfs.h"
#include "tests/memfs.h"
#include "tests/testutil.h"
#include "tests/web/wholesite.h"
#include "web/sitesink.h"

namespace web {
namespace {

using testutil::page;
using testutil::rendersite;
using testutil::site;
using testutil::writesite;

// A site whose areas are named after its version.
site siteof(const std::string& version, std::vector<int> areas) {
  site board;
  for (int number : areas) board.areas.push_back({number, "version " + version, {}});
  return board;
}

bool holds(const testutil::MemFs& fs, const std::string& path, const std::string& text) {
  return fs.readfile(path).find(text) != std::string::npos;
}

std::vector<std::string> namesin(host::Fs& fs, const std::string& folder) {
  std::vector<std::string> names = fs.listnames(folder);
  std::sort(names.begin(), names.end());
  return names;
}

class RenameLog : public testutil::ForwardingFs {
 public:
  using ForwardingFs::ForwardingFs;
  host::Status rename(const std::string& from, const std::string& to) override {
    renamed.push_back(to.substr(to.rfind('/') + 1));
    return ForwardingFs::rename(from, to);
  }
  std::vector<std::string> renamed;
};

TEST(WriteSite, MakesTheFolderAndPutsTheIndexInPlaceLast) {
  testutil::MemFs memory;
  RenameLog fs(memory);
  std::string folder = "/www/files";
  ASSERT_TRUE(writesite(fs, folder, siteof("1", {3, 1})).ok);
  EXPECT_EQ(fs.renamed, (std::vector<std::string>{"area-3.html", "area-1.html", "files.json", "new.html",
                                                  "new.xml", "index.html", ".velkaro-site"}));
  EXPECT_EQ(namesin(fs, folder), (std::vector<std::string>{".velkaro-site", "area-1.html", "area-3.html",
                                                           "files.json", "index.html", "new.html", "new.xml"}));
  EXPECT_TRUE(holds(memory, folder + "/index.html", "version 1"));
}

// Only the names in the folder's record are the site's: they are replaced
// and removed, every other file stays, and a page name that is someone
// else's file is refused.
TEST(WriteSite, TouchesTheNamesItWroteOnly) {
  testutil::MemFs fs;
  std::string folder = "/site";
  ASSERT_TRUE(writesite(fs, folder, siteof("1", {1, 2, 12})).ok);
  const char* others[] = {"notes.txt", "area-x.html", "area-.html", "area-5.html.bak", "area-07.html", "style.css"};
  for (const char* other : others) fs.writefile(folder + "/" + other, "kept");
  ASSERT_TRUE(writesite(fs, folder + "/", siteof("2", {2})).ok);
  EXPECT_EQ(namesin(fs, folder),
            (std::vector<std::string>{".velkaro-site", "area-.html", "area-07.html", "area-2.html", "area-5.html.bak",
                                      "area-x.html", "files.json", "index.html", "new.html", "new.xml", "notes.txt",
                                      "style.css"}));
  EXPECT_TRUE(holds(fs, folder + "/area-2.html", "Area 2: version 2"));
  EXPECT_EQ(fs.readfile(folder + "/.velkaro-site"),
            "velkaro site 1\narea-2.html\nfiles.json\nindex.html\nnew.html\nnew.xml\n");

  fs.writefile(folder + "/area-7.html", "the sysop's");
  host::Status refused = writesite(fs, folder, siteof("3", {2, 7}));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("area-7.html: not written by velkaro"), std::string::npos) << refused.error;
  EXPECT_EQ(fs.readfile(folder + "/area-7.html"), "the sysop's");
  EXPECT_TRUE(holds(fs, folder + "/index.html", "version 2"));
  std::vector<std::string> names = namesin(fs, folder);
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const std::string& n) { return n.ends_with("-new"); }));
}

// What a run finds in place and what it writes: a page that would get the
// bytes it holds is left as it is; files.json, written as the run goes, is
// compared as it goes, and where it begins to differ the part that matched
// is copied.
TEST(WriteSite, WritesOnlyThePagesThatChange) {
  sitefile doom{"DOOM.ZIP", 2283924, {1995, 5, 25}, false, {"DOOM v1.9 shareware"}};
  sitefile keen{"KEEN1.ZIP", 317651, {1991, 12, 14}, true, {"Commander Keen 1", "Marooned on Mars"}};
  site before;
  before.rundate = {2024, 5, 3};
  // Area 2's page and its piece of files.json are read a piece at a time.
  before.areas = {{1, "Games", {doom, keen}}, {2, "Tools", std::vector<sitefile>(400, keen)}, {5, "Empty", {}}};
  auto changed = [&](auto change) {
    site after = before;
    change(after);
    return after;
  };
  struct Case {
    const char* what;
    site after;
  };
  const Case cases[] = {
      {"nothing", before},
      {"an area added at the end", changed([&](site& s) { s.areas.push_back({9, "More", {doom}}); })},
      {"the last area gone", changed([](site& s) { s.areas.pop_back(); })},
      {"a file added to the first area", changed([&](site& s) { s.areas[0].files.push_back(doom); })},
      {"a longer description far into a long page",
       changed([](site& s) { s.areas[1].files.back().description.push_back("now longer"); })},
      {"a new day", changed([](site& s) { s.rundate.day = 4; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testutil::MemFs memory;
    RenameLog fs(memory);
    std::string folder = "/site";
    ASSERT_TRUE(writesite(fs, folder, before).ok);
    std::vector<page> old = rendersite(before);
    fs.renamed.clear();
    ASSERT_TRUE(writesite(fs, folder, c.after).ok);
    std::vector<std::string> written;
    std::vector<page> pages = rendersite(c.after);
    if (pages.size() != old.size()) written.push_back(".velkaro-site");
    for (const page& p : pages) {
      EXPECT_EQ(memory.readfile(folder + "/" + p.name), p.bytes) << p.name;
      auto same = std::find_if(old.begin(), old.end(), [&](const page& o) { return o.name == p.name; });
      if (same == old.end() || same->bytes != p.bytes) written.push_back(p.name);
    }
    std::sort(written.begin(), written.end());
    std::sort(fs.renamed.begin(), fs.renamed.end());
    EXPECT_EQ(fs.renamed, written);
    std::vector<std::string> names = namesin(fs, folder);
    EXPECT_TRUE(std::none_of(names.begin(), names.end(),
                             [](const std::string& n) { return n[0] == '.' && n != ".velkaro-site"; }));
  }
}

// Large pages are written as they are rendered, a piece at a time: the
// same bytes as rendered whole.
TEST(WriteSite, LargePagesAreWrittenInPieces) {
  const std::string longline(200, 'x');  // the description's views point here
  sitefile file{"BIG.ZIP", 1, {2024, 5, 3}, true, {longline, "<&>"}};
  site board;
  board.rundate = {2024, 5, 3};
  board.areas = {{1, "Large", std::vector<sitefile>(3000, file)}, {2, "Small", {file}}};
  testutil::MemFs fs;
  ASSERT_TRUE(writesite(fs, "/site", board).ok);
  for (const page& p : rendersite(board)) {
    if (p.name == "area-1.html" || p.name == "new.html" || p.name == "files.json") {
      EXPECT_GT(p.bytes.size(), 2 * TextBuffer::kDrainAt) << p.name;
    }
    EXPECT_EQ(fs.readfile("/site/" + p.name), p.bytes) << p.name;
  }
}

// As the listing's sink, the writer makes each area of the entries it
// hears of: the name as the area's header shows it, the dates by the
// calendar, and an area of fewer files after a larger one has only its own.
TEST(WriteSite, TakesEachAreaFromTheEntriesOfTheListing) {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas = {
      {3, "New Uploads", {{"A.ZIP", 12, {1994, 5, 12}, true, {"one", "two"}}, {"B.ZIP", 0, {2107, 12, 31}, false, {}}}},
      {4, "Old", {{"C.ZIP", 7, {1980, 1, 1}, false, {"three"}}}}};
  auto packed = [](const sitedate& date) {
    return static_cast<uint16_t>(((date.year - 1980) << 9) | (date.month << 5) | date.day);
  };
  testutil::TempDir dir;
  host::HostFs fs;
  SiteWriter writer(fs, dir.at("site"), board.rundate, "", {}, [](const std::string&) {});
  ASSERT_TRUE(writer.begin().ok);
  SiteSink sink(fs, writer, dir.at("site"), {});
  for (const sitearea& area : board.areas) {
    std::string name = area.name;
    std::replace(name.begin(), name.end(), ' ', '_');
    sink.beginarea(area.number, name, "C:\\UP\\", "");
    for (const sitefile& file : area.files)
      sink.entry({file.name, file.size, packed(file.date)}, file.isnew, file.description);
    ASSERT_TRUE(sink.endarea().ok);
  }
  ASSERT_TRUE(writer.finish().ok);
  std::vector<page> pages = rendersite(board);
  ASSERT_EQ(writer.staged().size(), pages.size() + 1) << "every page and the record";
  for (const page& p : pages) {
    auto staged = std::find_if(writer.staged().begin(), writer.staged().end(),
                               [&](const stagedpage& s) { return s.name == p.name; });
    ASSERT_NE(staged, writer.staged().end()) << p.name;
    EXPECT_EQ(testutil::readfile(writer.temporary(*staged)), p.bytes) << p.name;
  }
  writer.discard();
}

#ifndef _WIN32
// An area's folder that is the site's, holds it or lies in it, however it
// is spelt: its uploads and the pages would mix.
TEST(WriteSite, KnowsTheAreaFoldersItWouldMixWith) {
  testutil::TempDir dir;
  host::HostFs fs;
  testutil::makedirs(dir.at("www/site/uploads"));
  testutil::makedirs(dir.at("elsewhere"));
  ASSERT_EQ(symlink(dir.at("www").c_str(), dir.at("link").c_str()), 0);
  SiteWriter writer(fs, fs.resolve(dir.at("www/site")), {}, "", {}, [](const std::string&) {});
  ASSERT_TRUE(writer.begin().ok);
  SiteSink sink(fs, writer, fs.resolve(dir.at("www/site")), {});
  for (const char* mixes : {"www/site", "link/site", "www", "link", "link/site/uploads", "www/site/uploads"})
    EXPECT_TRUE(sink.overlaps(dir.at(mixes))) << mixes;
  EXPECT_FALSE(sink.overlaps(dir.at("elsewhere")));
  writer.discard();
}
#endif

// More pages than are synced or removed at once: each waits under the
// temporary name the writer tells, each is handed on for syncing in
// batches of a bounded size, and a site discarded leaves none behind.
TEST(WriteSite, EveryPageOfALargeSiteIsHandedOnInBatchesAndDiscarded) {
  testutil::MemFs fs;
  std::vector<int> numbers(5000);
  std::iota(numbers.begin(), numbers.end(), 1);
  site board = siteof("1", numbers);
  SiteWriter writer(fs, "/www", board.rundate, board.boardname, {}, [](const std::string&) {});
  ASSERT_TRUE(writer.begin().ok);
  for (const sitearea& area : board.areas) ASSERT_TRUE(writer.addarea(area).ok);
  ASSERT_TRUE(writer.finish().ok);
  std::vector<std::string> temporaries;
  for (const stagedpage& page : writer.staged()) temporaries.push_back(writer.temporary(page));
  EXPECT_EQ(temporaries.size(), numbers.size() + 5) << "the areas' pages, four more and the record";
  std::vector<std::string> handed;
  size_t batches = 0;
  ASSERT_TRUE(writer
                  .eachtemporaries([&](const std::vector<std::string>& paths) {
                    EXPECT_LE(paths.size(), 2048u);
                    handed.insert(handed.end(), paths.begin(), paths.end());
                    ++batches;
                    return host::Status{};
                  })
                  .ok);
  EXPECT_EQ(handed, temporaries);
  EXPECT_EQ(batches, 3u);
  std::vector<std::string> names;
  for (const std::string& path : temporaries) names.push_back(path.substr(std::string("/www/").size()));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(namesin(fs, "/www"), names);
  writer.discard();
  EXPECT_EQ(namesin(fs, "/www"), std::vector<std::string>{});
}

TEST(WriteSite, AFolderThatCantBeMadeIsReported) {
  testutil::MemFs fs;
  fs.writefile("/plain", "a file");
  host::Status status = writesite(fs, "/plain/site", siteof("1", {1}));
  EXPECT_FALSE(status.ok);
  EXPECT_NE(status.error.find("plain"), std::string::npos) << status.error;
}

}  // namespace
}  // namespace web
