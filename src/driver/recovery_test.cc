// What a run finds of a killed one: its journal undone when it is the run's
// own and no run still commits it, the temporary files it left removed.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>

#include "tests/board.h"
#include "tests/boardoutputs.h"
#include "tests/failingfs.h"
#include "tests/testutil.h"

namespace {

using testutil::Board;

// A run killed at any change it makes to the disk (a file system that
// dies there, so that the run's own undo can't act either) leaves what the
// next run needs to find the lists and the site as before the killed run
// or as after it: the next run succeeds, and leaves them as one run or two
// runs after the state before would.
// From outputs of earlier runs, and from none: then the commit creates
// the lists, which the next run finds under the same names; and with
// APPEND NO, which replaces the listing and fdsearch.ctl as well.
enum class earlier { appended, none, replaced };
class KilledRun : public testing::TestWithParam<earlier> {};

TEST_P(KilledRun, AtAnyMomentIsMendedByTheNextRun) {
  Board board(Board::where::memory);
  writeearliersite(board);
  if (GetParam() == earlier::replaced) board.setfirst("APPEND NO");
  if (GetParam() == earlier::none) {
    for (const char* output : {"cdrive/LISTS/FILES.TXT", "cdrive/LISTS/NEW.TXT", "DUPELST.TXT", "fdsearch.ctl",
                               "cdrive/LISTS/FILES.ZIP", "cdrive/LISTS/NEW.ZIP"})
      ASSERT_TRUE(board.fs().remove(board.at(output)).ok) << output;
  }
  auto before = snapshot(board);
  auto restore = [&] {
    for (const auto& [path, bytes] : snapshot(board))
      if (!before.count(path)) {
        EXPECT_TRUE(board.fs().remove(path).ok) << path;
      }
    for (const auto& [path, bytes] : before) board.write(path, bytes);
  };
  // Runs that never fail.
  auto run = [&] {
    testutil::FailingFs never(board.fs(), -1);
    return board.run(never);
  };
  ASSERT_EQ(run(), 0);
  auto onerun = snapshot(board);
  ASSERT_TRUE(onerun.count(board.at("cdrive/LISTS/FILES.ZIP")) && onerun.count(board.at("cdrive/LISTS/NEW.ZIP")));
  ASSERT_EQ(run(), 0);
  auto tworuns = snapshot(board);
  long killat = 0;
  for (;; ++killat) {
    SCOPED_TRACE(killat);
    restore();
    testutil::FailingFs fs(board.fs(), killat, testutil::FailingFs::links::yes, testutil::FailingFs::after::dies);
    bool finished = board.run(fs) == 0;
    ASSERT_EQ(run(), 0) << board.console();
    auto after = snapshot(board);
    EXPECT_TRUE(after == onerun || after == tworuns);
    if (finished) break;
  }
  EXPECT_GT(killat, 30);
}

INSTANTIATE_TEST_SUITE_P(Recovery, KilledRun, testing::Values(earlier::appended, earlier::none, earlier::replaced),
                         [](const auto& info) {
                           return info.param == earlier::appended ? "OverEarlierOutputs"
                                  : info.param == earlier::none   ? "WithoutOutputs"
                                                                  : "ReplacingEarlierOutputs";
                         });

TEST(Recovery, ANextRunUndoesAHalfDoneAppendAndRemovesLeftovers) {
  Board board(Board::where::memory);
  std::string listing = board.at("cdrive/LISTS/FILES.TXT");
  board.write(listing, "Old\r\n\x1A" "half of a part");
  std::string real = board.fs().resolve(listing);
  // The listing's size and final Ctrl-Z before the commit that was cut short.
  board.write(listing + ".velkaro-journal", "velkaro journal 2\nappend 6 1 " + real + "\nend\n");
  // What killed runs leave: temporary files of this release and of earlier
  // ones, and a journal that never got its name.
  const char* leftovers[] = {"cdrive/LISTS/.FILES.TXT.a1b2c3d4e5.velkaro-part",
                             "cdrive/LISTS/.FILES.TXT.velkaro-journal.k2k2k2k2k2.velkaro-journal",
                             "cdrive/LISTS/FILES.TXT.velkaro-part", "cdrive/LISTS/NEW.TXT.velkaro-new",
                             "cdrive/LISTS/.NEW.TXT.0123456789.velkaro-old", "DUPELST.TXT.velkaro-new"};
  for (const char* leftover : leftovers) board.write(board.at(leftover), "stale");
  // Files of the same shape for other names are someone else's.
  const char* others[] = {"cdrive/LISTS/.NOTES.TXT.a1b2c3d4e5.velkaro-part", "cdrive/LISTS/NOTES.velkaro-new"};
  for (const char* other : others) board.write(board.at(other), "kept");
  ASSERT_EQ(board.run(), 0) << board.console();
  EXPECT_NE(board.console().find("Ein abgebrochener Lauf wird zurueckgenommen."), std::string::npos);
  std::string expected = testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/FILES.TXT");
  // The Ctrl-Z is back before the run, which then removes it again.
  EXPECT_EQ(board.listing().substr(0, 5), "Old\r\n");
  EXPECT_EQ(board.listing().size(), 5 + expected.size());
  EXPECT_FALSE(exists(board, listing + ".velkaro-journal"));
  for (const char* leftover : leftovers) EXPECT_FALSE(exists(board, board.at(leftover))) << leftover;
  for (const char* other : others) EXPECT_TRUE(exists(board, board.at(other))) << other;
}

// A journal is obeyed only when it is the run's own: a journal that
// another user planted, or a link, would truncate and delete files.
TEST(Recovery, AJournalThatIsNotTheRunsOwnIsRefused) {
  struct Case {
    const char* what;
    std::function<std::string(Board&)> journal;  // its text
  } const cases[] = {
      {"empty", [](Board&) { return std::string(); }},
      {"of an earlier release", [](Board&) { return std::string("0 0\n0 0\n0\n0\n"); }},
      {"cut short", [](Board& b) {
         return "velkaro journal 2\nappend 0 0 " + b.fs().resolve(b.at("cdrive/LISTS/FILES.TXT"));
       }},
      {"naming another file", [](Board& b) {
         return "velkaro journal 2\nappend 0 0 " + b.at("victim.txt") + "\nend\n";
       }},
      {"replacing another file", [](Board& b) {
         return "velkaro journal 2\nreplace " + b.at("victim.txt") + " - -\nend\n";
       }},
      {"larger than the listing", [](Board& b) {
         return "velkaro journal 2\nappend 999999 0 " +
                b.fs().resolve(b.at("cdrive/LISTS/FILES.TXT")) + "\nend\n";
       }},
  };
  for (const Case& c : cases) {
    Board board(Board::where::memory);
    writeearlieroutputs(board);
    board.write(board.at("victim.txt"), "the victim's");
    board.write(board.at("cdrive/LISTS/FILES.TXT.velkaro-journal"), c.journal(board));
    auto before = snapshot(board);
    EXPECT_EQ(board.run(), 1) << c.what;
    EXPECT_NE(board.console().find("Das Journal "), std::string::npos) << c.what << board.console();
    EXPECT_NE(board.console().find("FILES.TXT.velkaro-journal wird nicht befolgt"), std::string::npos) << c.what;
    EXPECT_EQ(snapshot(board), before) << c.what;
  }
}

#ifndef _WIN32
TEST(Recovery, AJournalOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the journal away";
  Board board;
  writeearlieroutputs(board);
  std::string listing = board.at("cdrive/LISTS/FILES.TXT");
  std::string journal = listing + ".velkaro-journal";
  testutil::writefile(journal, "velkaro journal 2\nappend 0 0 " + std::filesystem::canonical(listing).string() + "\nend\n");
  ASSERT_EQ(chown(journal.c_str(), 65534, 65534), 0);
  auto before = snapshot(board);
  EXPECT_EQ(board.run(), 1);
  EXPECT_NE(board.console().find("belongs to another user"), std::string::npos) << board.console();
  EXPECT_EQ(snapshot(board), before);
}

TEST(Recovery, AJournalStillLockedIsNotUndone) {
  // Its run is committing: let in by a lock file that someone removed, a
  // second run must not undo that commit under its feet.
  Board board;
  writeearlieroutputs(board);
  std::string listing = board.at("cdrive/LISTS/FILES.TXT");
  std::string journal = listing + ".velkaro-journal";
  testutil::writefile(journal, "velkaro journal 2\nappend 0 0 " + std::filesystem::canonical(listing).string() + "\nend\n");
  host::HostFs other;
  host::LockAttempt committing = other.trylock(journal);
  ASSERT_TRUE(committing.lock);
  auto before = snapshot(board);
  EXPECT_EQ(board.run(), 1);
  EXPECT_NE(board.console().find("geh\x94rt einem Lauf, der noch schreibt"), std::string::npos) << board.console();
  EXPECT_EQ(snapshot(board), before);
  committing.lock.reset();
  EXPECT_EQ(board.run(), 0) << board.console();
  EXPECT_FALSE(std::filesystem::exists(journal));
}
#endif  // POSIX

}  // namespace
