/*
 * Runs the path translation against real files in a temporary directory, where drive C has a host
 * directory and other drives have none. The tree holds names that differ only in letter case,
 * Files beside files and FILES.BBS beside files.bbs, so the expected results need a file system
 * that tells them apart.
 */
#include "dos/dospath.h"

#include <gtest/gtest.h>

#include "tests/testutil.h"

namespace dos {
namespace {

class DosPathsTest : public ::testing::Test {
 protected:
  // The lambdas reach members through this but run only when a path is translated, so missing_ may
  // be declared after paths_.
  DosPathsTest()
      : paths_(fs_, [this](char drive) -> std::optional<std::string> {
          if (drive == 'C') return dir_.at("cdrive");
          return std::nullopt;
        },
        [this](char drive) { missing_ += drive; }) {
    testutil::writefile(dir_.at("cdrive/BBS/Files/FILES.BBS"), "");
    testutil::writefile(dir_.at("cdrive/BBS/Files/files.bbs"), "");
    testutil::writefile(dir_.at("cdrive/BBS/files/OTHER"), "");
  }
  testutil::TempDir dir_;
  host::HostFs fs_;
  DosPaths paths_;
  std::string missing_;
};

TEST_F(DosPathsTest, TranslatesDrivesAndBackslashes) {
  EXPECT_EQ(paths_.tohost("C:\\BBS\\Files\\FILES.BBS"), dir_.at("cdrive/BBS/Files/FILES.BBS"));
  // Without a slash after the colon the path still starts at the drive's directory, and the
  // closing slash is kept.
  EXPECT_EQ(paths_.tohost("c:BBS\\Files\\"), dir_.at("cdrive/BBS/Files/"));
  EXPECT_EQ(paths_.tohost(dir_.at("x\\y")), dir_.at("x/y"));
}

TEST_F(DosPathsTest, OffersAnotherCaseOnlyWhereTheSpellingIsMissing) {
  std::string spelt = *paths_.spelt("C:\\bbs\\files\\other");
  EXPECT_EQ(spelt, dir_.at("cdrive/bbs/files/other"));
  EXPECT_EQ(paths_.othercase("C:\\bbs\\files\\other", spelt), dir_.at("cdrive/BBS/files/OTHER"));
  // Spelt as it exists, or matching nothing: nothing else to try.
  EXPECT_EQ(paths_.othercase("C:\\BBS\\files\\OTHER", dir_.at("cdrive/BBS/files/OTHER")), std::nullopt);
  EXPECT_EQ(paths_.othercase("C:\\NEW", dir_.at("cdrive/NEW")), std::nullopt);
}

TEST_F(DosPathsTest, MatchesComponentsIgnoringCase) {
  // Exact spelling first, otherwise the first match in byte order.
  EXPECT_EQ(paths_.tohost("C:\\bbs\\FILES\\FILES.BBS"), dir_.at("cdrive/BBS/Files/FILES.BBS"));
  EXPECT_EQ(paths_.tohost("C:\\bbs\\files\\other"), dir_.at("cdrive/BBS/files/OTHER"));
  // FILES does not exist as spelt, so Files wins over files, F being the lower byte; files.bbs
  // then matches exactly.
  EXPECT_EQ(paths_.tohost("C:\\BBS\\FILES\\files.bbs"), dir_.at("cdrive/BBS/Files/files.bbs"));
  // What matches nothing keeps its spelling, so new files get the name given.
  EXPECT_EQ(paths_.tohost("C:\\bbs\\NEW\\List.Txt"), dir_.at("cdrive/BBS/NEW/List.Txt"));
}

TEST_F(DosPathsTest, SaysWhichComponentsWereFoundByLetterCase) {
  EXPECT_EQ(paths_.casenote("C:\\BBS\\Files\\FILES.BBS"), "");
  // MISSING.TXT matches nothing and keeps its spelling, so the note leaves it out.
  EXPECT_EQ(paths_.casenote("C:\\bbs\\FILES\\MISSING.TXT"), " (found by letter case: bbs as BBS, FILES as Files)");
  EXPECT_EQ(paths_.casenote("D:\\X"), "");
}

TEST_F(DosPathsTest, DriveWithoutKeyFailsAndIsReportedOnce) {
  EXPECT_EQ(paths_.tohost("D:\\X"), std::nullopt);
  // The lower-case letter finds the answer kept for D, so missing_ gets no second letter.
  EXPECT_EQ(paths_.tohost("d:\\Y"), std::nullopt);
  EXPECT_EQ(missing_, "D");
  EXPECT_EQ(drivekey('d'), "DRIVE_D");
}

TEST(SameIgnoringCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::string_view a, b;
    bool same;
  } cases[] = {
      {"FILES.BBS", "files.bbs", true}, {"", "", true},       {"A.ZIP", "A.ZIP ", false},
      {"[", "{", false},                {"@", "`", false},    {"\x8E", "\x84", false},  // CP437 Ä and ä
  };
  // The pairs of punctuation lie 32 apart, as the two cases of a letter do, so folding without a
  // range check would make them equal.
  for (const Case& c : cases) EXPECT_EQ(sameignoringcase(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace dos
