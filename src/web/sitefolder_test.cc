/*
 * Checks which folders readsitefolder takes as the site's own and which names it reports as
 * written there, and that the record's text survives formatrecord and parserecord while damaged
 * text is refused. The folder cases run on a file system in memory, a fresh one for each case; the
 * test with a symbolic link uses the real disk.
 */
#include "web/sitefolder.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include "tests/memfs.h"
#include "tests/testutil.h"

namespace web {
namespace {

TEST(SiteFolder, TheRecordHoldsPageNamesOnly) {
  std::set<std::string> names{"area-12.html", "files.json", "index.html", "new.html", "new.xml"};
  EXPECT_EQ(parserecord(formatrecord(names)), names);
  // A record without names is valid and differs from no record: the heading alone gives an empty
  // set, not nullopt.
  EXPECT_EQ(parserecord(formatrecord({})), std::set<std::string>{});
  // In order: no heading, a heading or a last name without its line break, as a cut-off write
  // leaves it, a path, a name that is no page, a number with leading zeros, another heading. The
  // names say what a run may replace or remove, so one bad name spoils the whole record.
  for (const char* bad : {"", "velkaro site 1", "velkaro site 1\nindex.html", "velkaro site 1\n../etc/passwd\n",
                          "velkaro site 1\nnotes.txt\n", "velkaro site 1\narea-007.html\n", "velkaro site 2\n"})
    EXPECT_FALSE(parserecord(bad)) << bad;
}

// How the pages and files.json of a site written before the record begin.
constexpr char kPage[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'sha256-abc='\">";
// Only the start up to the opening quote of the date is compared; the date and what follows are
// free.
constexpr char kJson[] = "{\"version\":1,\"date\":\"2026-12-16\",\n\"areas\":[]}";

// Which folders a run may write its site into, and what it finds written.
TEST(SiteFolder, OnlyAnEmptyFolderOrTheSitesOwnIsTaken) {
  // `refused` is the first offending name in byte order, so without files.json it is area-3.html,
  // the first page found. With a record the other files are not looked at: notes.txt does no harm,
  // and the names come back even though those pages are not in the folder. The leftover of
  // area-4.html is accepted but is not counted as written.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> files;  // name, content
    const char* refused;                                      // "" when taken
    std::set<std::string> written;
  } const cases[] = {
      {"empty", {}, "", {}},
      {"only the lock", {{".velkaro-lock", ""}}, "", {}},
      {"with its record", {{".velkaro-site", "velkaro site 1\narea-1.html\nindex.html\n"}, {"notes.txt", "dropped later"}},
       "", {"area-1.html", "index.html"}},
      {"a site of the release before the record",
       {{"index.html", kPage}, {"area-3.html", kPage}, {"files.json", kJson}, {".area-4.html.tmp", "left by a kill"}},
       "", {"area-3.html", "files.json", "index.html"}},
      {"the sysop's own index", {{"index.html", "<html>my board</html>"}}, "index.html", {}},
      {"the sysop's own page named like a site's",
       {{"index.html", kPage}, {"area-3.html", "<p>mine</p>"}, {"files.json", kJson}}, "area-3.html", {}},
      {"pages without files.json", {{"index.html", kPage}, {"area-3.html", kPage}}, "area-3.html", {}},
      {"the sysop's own page", {{"index.html", kPage}, {"area-007.html", "the sysop's"}}, "area-007.html", {}},
      {"the sysop's notes", {{"index.html", kPage}, {"notes.txt", "the sysop's"}}, "notes.txt", {}},
      {"a folder in it", {{"uploads/FILE.ZIP", "an upload"}}, "uploads", {}},
      {"a record that is no record", {{".velkaro-site", "index.html\n"}}, ".velkaro-site", {}},
  };
  for (const Case& c : cases) {
    testutil::MemFs fs;
    // Made explicitly, so that the case without files meets an empty folder and not a missing one.
    fs.makedirs("/site");
    for (const auto& [name, content] : c.files) fs.writefile(std::string("/site/") + name, content);
    sitefolder found = readsitefolder(fs, "/site");
    EXPECT_EQ(found.refused, c.refused) << c.what;
    // A refusal reports nothing as written, even when index.html had passed before notes.txt was
    // reached.
    EXPECT_EQ(found.written, c.written) << c.what;
  }
  testutil::MemFs fs;
  // A missing folder is accepted like an empty one; a run can create it.
  EXPECT_TRUE(readsitefolder(fs, "/missing").ok());
  fs.writefile("/file", "x");
  EXPECT_EQ(readsitefolder(fs, "/file").why, "not a folder");
}

#ifndef _WIN32
TEST(SiteFolder, ARecordThatIsALinkIsNotTheSites) {
  testutil::TempDir dir;
  host::HostFs fs;
  // The target is a valid record, so the refusal can come only from its being reached through a
  // link.
  testutil::writefile(dir.at("elsewhere"), "velkaro site 1\nindex.html\n");
  testutil::makedirs(dir.at("site"));
  ASSERT_EQ(symlink(dir.at("elsewhere").c_str(), dir.at("site/.velkaro-site").c_str()), 0);
  sitefolder found = readsitefolder(fs, dir.at("site"));
  EXPECT_EQ(found.refused, ".velkaro-site");
  // The reason is the one openowned reported, passed on unchanged.
  EXPECT_EQ(found.why, "a symbolic link");
}
#endif

}  // namespace
}  // namespace web
