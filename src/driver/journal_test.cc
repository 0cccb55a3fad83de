/*
 * Takes journals to text and back, and carries whole commits out on a test file system whose
 * content can be compared as a map from path to bytes. The commit test follows the order a run
 * needs: files staged, the replacements made, then either the undo or the removal of the backups,
 * never both for one commit. The other tests feed the parser and the name checks with literal text
 * and touch no files.
 */
#include "driver/journal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/runnames.h"
#include "tests/memfs.h"
#include "tests/testutil.h"

namespace driver {
namespace {

TEST(Journal, ReadsBackWhatItWrites) {
  journal record;
  // A file really named "-" is written as %2D, since a bare "-" in a path's place reads back as no
  // file.
  record.appended = {{"/srv/bbs/FILES.TXT", 1234, true}, {"/srv/my lists/fdsearch.ctl", -1, false}, {"-", 0, false}};
  // The empty names are written as "-", and "/srv/www 100%" becomes "/srv/www%20100%25", so each
  // line still splits into four words at its blanks.
  record.replaced = {{"/srv/bbs/NEW.TXT", "/srv/bbs/.NEW.TXT.abcdefghij.velkaro-new", ""},
                     {"/srv/www 100%/area-2.html", "", "/srv/www 100%/.area-2.html.0123456789.velkaro-old"},
                     {"/srv/odd\tname\nhere", "/a", "/b"}};
  std::string text = testutil::formatjournal(record);
  // The tab is written as %09. The newline in the same name becomes %0A; left raw, it would cut
  // the line in two and the parser would refuse the journal.
  EXPECT_EQ(text.find('\t'), std::string::npos);
  std::optional<journal> back = parsejournal(text);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->appended.size(), 3u);
  EXPECT_EQ(back->appended[2].path, "-");
  EXPECT_EQ(back->appended[1].path, "/srv/my lists/fdsearch.ctl");
  EXPECT_EQ(back->appended[1].size, -1);
  EXPECT_TRUE(back->appended[0].ctrlzlast);
  ASSERT_EQ(back->replaced.size(), 3u);
  EXPECT_EQ(back->replaced[1].target, "/srv/www 100%/area-2.html");
  EXPECT_EQ(back->replaced[1].staged, "");
  EXPECT_EQ(back->replaced[2].target, "/srv/odd\tname\nhere");
}

// Replaced files made as the journal asks for them, as a site's pages are.
class madefiles : public replacedsource {
 public:
  explicit madefiles(std::vector<replacedfile> files) : files_(std::move(files)) {}
  size_t size() const override { return files_.size(); }
  replacedfile at(size_t index) const override { return files_[index]; }

 private:
  std::vector<replacedfile> files_;
};

// More files than are removed at once, after one the journal lists: they
// are written, put in place, undone and their backups removed as if the
// journal listed them all.
TEST(Journal, MadeFilesFollowTheListedOnes) {
  testutil::MemFs fs;
  std::vector<replacedfile> pages;
  for (int i = 0; i < 5000; ++i) {
    std::string target = "/w/p" + std::to_string(i);
    // Every third page (0, 3, 6 and so on) is new: it has no old file and so no backup, and
    // undoing must remove its target. The others must get "old" back.
    pages.push_back({target, "/w/.new" + std::to_string(i), i % 3 ? "/w/.old" + std::to_string(i) : ""});
    if (i % 3) fs.writefile(target, "old");
    fs.writefile(pages.back().staged, "new");
  }
  fs.writefile("/l/NEW.TXT", "old list");
  fs.writefile("/l/.NEW.TXT.new", "new list");
  madefiles made(pages);
  journal record;
  record.replaced = {{"/l/NEW.TXT", "/l/.NEW.TXT.new", "/l/.NEW.TXT.old"}};
  // Only a pointer is kept, so `made` has to outlive `record`.
  record.more = &made;
  journal listed;
  listed.replaced = record.replaced;
  listed.replaced.insert(listed.replaced.end(), pages.begin(), pages.end());
  EXPECT_EQ(testutil::formatjournal(record), testutil::formatjournal(listed));

  std::map<std::string, std::string> before = fs.files();
  std::string failed;
  ASSERT_TRUE(replacefiles(fs, record, failed).ok) << failed;
  // 4999 leaves 1 when divided by 3, so this page had an old file, and both names must now exist.
  EXPECT_EQ(fs.readfile("/w/p4999"), "new");
  EXPECT_EQ(fs.readfile("/w/.old4999"), "old");
  ASSERT_TRUE(undojournal(fs, record, [](const std::string& path, const host::Status&) { ADD_FAILURE() << path; }));
  std::map<std::string, std::string> undone = fs.files();
  // What was staged went; `files` names the rest by their paths from the root.
  for (const replacedfile& page : pages) before.erase(page.staged.substr(1));
  before.erase("l/.NEW.TXT.new");
  EXPECT_EQ(undone, before);

  // The first commit renamed the staged files away, so a second one needs them made anew.
  for (const replacedfile& page : pages) fs.writefile(page.staged, "new");
  fs.writefile("/l/.NEW.TXT.new", "new list");
  ASSERT_TRUE(replacefiles(fs, record, failed).ok) << failed;
  // There are 3333 page backups and one of the list: 3334 names, removed as one batch of 2048 and
  // a rest of 1286.
  dropbackups(fs, record);
  std::map<std::string, std::string> after = fs.files();
  // One file for each page and the list, 5001 in all: a backup or staged file left behind would
  // raise the count.
  EXPECT_EQ(after.size(), pages.size() + 1);
  for (const auto& [path, bytes] : after) EXPECT_TRUE(bytes.starts_with("new")) << path;
}

// Anything but a whole journal is no journal: a run that obeyed half of one
// would undo half a commit.
TEST(Journal, OnlyAWholeJournalIsRead) {
  const std::string whole = "velkaro journal 2\nappend 5 0 /a\nreplace /b /c -\nend\n";
  ASSERT_TRUE(parsejournal(whole));
  // Even the longest cut, which lacks just the last newline, is refused, because a line without
  // its end counts as cut short.
  for (size_t cut = 0; cut < whole.size(); ++cut) EXPECT_FALSE(parsejournal(whole.substr(0, cut))) << cut;
  for (const char* bad : {"velkaro journal 1\nend\n", "velkaro journal 2\nappend x 0 /a\nend\n",
                          "velkaro journal 2\nappend -2 0 /a\nend\n", "velkaro journal 2\nappend 5 2 /a\nend\n",
                          "velkaro journal 2\nappend 5 0 -\nend\n", "velkaro journal 2\nreplace - /c /d\nend\n",
                          "velkaro journal 2\nreplace /b /c\nend\n", "velkaro journal 2\nremove /b\nend\n",
                          "velkaro journal 2\nappend 5 0 /a%2\nend\n", "velkaro journal 2\nend\nend\n",
                          "0 0\n0 0\n0\n0\n"})
    EXPECT_FALSE(parsejournal(bad)) << bad;
}

TEST(Journal, TemporaryNamesAreKnownByTheirShape) {
  EXPECT_TRUE(host::issideof("/l/.FILES.TXT.abcdefghij.velkaro-part", "/l/FILES.TXT"));
  for (const char* not_side : {"/l/FILES.TXT", "/l/.FILES.TXT.abc.velkaro-part", "/x/.FILES.TXT.abcdefghij.velkaro-part",
                               "/l/.FILES.TXT.abcdefghij.velkaro-part/../../etc/passwd",
                               "/l/.FILES.TXT.ABCDEFGHIJ.velkaro-part"})
    EXPECT_FALSE(host::issideof(not_side, "/l/FILES.TXT")) << not_side;
  // `of` is the file a leftover belongs to, null where the name is no leftover. A journal in place
  // is none, as the undo needs it, while its temporary form is one, and belongs to the journal.
  // Stacked endings lead back to the first name.
  struct {
    const char* name;
    const char* of;
  } const leftovers[] = {{".FILES.TXT.abcdefghij.velkaro-part", "FILES.TXT"},
                         {".FILES.TXT.velkaro-journal.abcdefghij.velkaro-journal", "FILES.TXT.velkaro-journal"},
                         {"NEW.TXT.velkaro-new", "NEW.TXT"},
                         {"NEW.TXT.velkaro-old.velkaro-new", "NEW.TXT"},
                         {".index.html.tmp", "index.html"},
                         {"FILES.TXT.velkaro-journal", nullptr},
                         {".velkaro-lock", nullptr},
                         {"README.TXT", nullptr}};
  for (const auto& c : leftovers) {
    std::optional<std::string> of = host::leftoverof(c.name);
    EXPECT_EQ(of.has_value(), c.of != nullptr) << c.name;
    // The check above doesn't stop the test when it fails, so both sides must be there before they
    // are compared.
    if (of && c.of) {
      EXPECT_EQ(*of, c.of) << c.name;
    }
  }
}

}  // namespace
}  // namespace driver
