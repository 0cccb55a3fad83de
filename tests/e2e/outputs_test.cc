// What a run leaves when it can't finish: the outputs as they were.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <new>

#include "host/format.h"
#include "tests/board.h"
#include "tests/child.h"
#include "tests/failingfs.h"
#include "tests/forwardingfs.h"
#include "tests/testutil.h"

namespace {

using testutil::Board;

// The four outputs and every file beside them, byte for byte, but for the
// empty lock files: they stay, since removing one that another run waits
// on would let a third run lock a new one at the same time.
std::map<std::string, std::string> snapshot(Board& board) {
  host::Fs& fs = board.fs();
  std::map<std::string, std::string> files;
  for (const std::string& dir : {board.at(""), board.at("cdrive/LISTS"), board.at("cdrive/WWW")})
    for (const std::string& name : fs.listnames(dir))
      if (std::string path = dir + "/" + name; fs.kind(path) == host::FileKind::regular && name != ".velkaro-lock")
        files[path] = board.read(path);
  return files;
}

bool exists(Board& board, const std::string& path) { return board.fs().kind(path) != host::FileKind::missing; }

// A site that a run writes anew, with an earlier run's record: every page
// gets new bytes, and one page of an area no longer listed goes, so that
// the commit has all its kinds of work; with the zip copies of the lists,
// which the commit replaces with the lists. Returns the record the next
// run writes.
std::string writeearliersite(Board& board) {
  board.setfirst("HTMLDIR C:\\WWW");
  board.setfirst("ZIPCOPY YES");
  EXPECT_EQ(board.run(), 0) << board.console();
  for (const std::string& name : board.fs().listnames(board.at("cdrive/WWW")))
    if (name[0] != '.') board.write(board.at("cdrive/WWW/" + name), board.read(board.at("cdrive/WWW/" + name)) + "earlier");
  board.write(board.at("cdrive/WWW/area-99.html"), "gone");
  std::string record = board.read(board.at("cdrive/WWW/.velkaro-site"));
  board.write(board.at("cdrive/WWW/.velkaro-site"), record + "area-99.html\n");
  return record;
}

// The old lists are kept as hard links during the commit, or as copies on
// a file system without links.
class FailedWrite : public testing::TestWithParam<testutil::FailingFs::links> {};

TEST_P(FailedWrite, AnywhereLeavesEveryOutputAsItWas) {
  Board board(Board::where::memory);
  std::string record = writeearliersite(board);
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n\x1A");
  board.write(board.at("cdrive/LISTS/NEW.TXT"), "earlier new files\r\n");
  board.write(board.at("DUPELST.TXT"), "earlier catalogue\r\n");
  board.write(board.at("fdsearch.ctl"), "C:\\EARLIER\\\r\n\x1A");
  auto before = snapshot(board);
  long failat = 0;
  for (;; ++failat) {
    testutil::FailingFs fs(board.fs(), failat, GetParam());
    int status = board.run(fs);
    // Only the last flush to disk comes after the commit point: it is
    // reported, and the run is complete.
    if (status == 0) {
      EXPECT_TRUE(fs.writes() <= failat || board.console().find("Fehler beim Schreiben") != std::string::npos);
      break;
    }
    ASSERT_EQ(status, 1) << "write " << failat;
    auto after = snapshot(board);
    // fdsearch.ctl may be created by the check that it can be opened; its
    // content stays.
    ASSERT_EQ(after, before) << "write " << failat << "\n" << board.console();
  }
  EXPECT_GT(failat, 10);
  EXPECT_GT(board.threadsstarted(), 0u) << "the directories are read ahead, in turns";
  std::string listing = board.listing();
  EXPECT_EQ(listing.substr(0, 15), "Earlier run\r\n\r\n");
  EXPECT_NE(board.read(board.at("cdrive/LISTS/FILES.ZIP")), before[board.at("cdrive/LISTS/FILES.ZIP")]);
  EXPECT_EQ(board.read(board.at("fdsearch.ctl")).substr(0, 14), "C:\\EARLIER\\\r\nC");
  EXPECT_EQ(snapshot(board).size(), before.size() - 1) << "no backup or copy is left, area-99.html is gone";
  EXPECT_EQ(board.read(board.at("cdrive/WWW/.velkaro-site")), record);
}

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

INSTANTIATE_TEST_SUITE_P(Outputs, KilledRun, testing::Values(earlier::appended, earlier::none, earlier::replaced),
                         [](const auto& info) {
                           return info.param == earlier::appended ? "OverEarlierOutputs"
                                  : info.param == earlier::none   ? "WithoutOutputs"
                                                                  : "ReplacingEarlierOutputs";
                         });

INSTANTIATE_TEST_SUITE_P(Outputs, FailedWrite,
                         testing::Values(testutil::FailingFs::links::yes, testutil::FailingFs::links::no),
                         [](const auto& info) {
                           return info.param == testutil::FailingFs::links::yes ? "HardLinks" : "NoHardLinks";
                         });

// Records the batches of files synced and the temporaries renamed into
// place, each with the number of batches before it.
class SyncOrderFs : public testutil::ForwardingFs {
 public:
  using ForwardingFs::ForwardingFs;
  host::Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override {
    batches.push_back(paths);
    return ForwardingFs::syncfiles(paths, failed);
  }
  host::Status rename(const std::string& from, const std::string& to) override {
    if (from.ends_with(".velkaro-new") || from.ends_with(".velkaro-part")) renamed.emplace_back(from, batches.size());
    return ForwardingFs::rename(from, to);
  }
  std::vector<std::vector<std::string>> batches;
  std::vector<std::pair<std::string, size_t>> renamed;
};

// One batch a folder: the files of each are flushed through its handle.
TEST(Outputs, EverythingRenamedIntoPlaceIsSyncedInOneBatchAFolderFirst) {
  Board board(Board::where::memory);
  writeearliersite(board);
  // A new listing: the part is renamed into place too.
  ASSERT_TRUE(board.fs().remove(board.at("cdrive/LISTS/FILES.TXT")).ok);
  SyncOrderFs fs(board.fs());
  ASSERT_EQ(board.run(fs), 0) << board.console();
  std::set<std::string> synced, folders;
  for (const std::vector<std::string>& batch : fs.batches) {
    for (const std::string& path : batch) {
      synced.insert(path);
      EXPECT_EQ(host::folderof(path), host::folderof(batch.front())) << path;
    }
    EXPECT_TRUE(folders.insert(host::folderof(batch.front())).second) << "one batch for " << batch.front();
  }
  std::set<std::string> lists;
  for (const auto& [path, batchesbefore] : fs.renamed) {
    EXPECT_EQ(batchesbefore, fs.batches.size()) << path;
    EXPECT_TRUE(synced.count(path)) << path;
    if (path.find("/cdrive/WWW/") == std::string::npos) lists.insert(path);
  }
  EXPECT_EQ(lists.size(), 5u) << "the part, the new files, the catalogue and the zip copies of the lists";
  EXPECT_GT(fs.renamed.size(), lists.size() + 5) << "and every page";
}

TEST(Outputs, AFailedRunRemovesTheListingItCreated) {
  Board board(Board::where::memory);
  testutil::FailingFs fs(board.fs(), 3);
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_EQ(board.fs().kind(board.at("cdrive/LISTS/FILES.TXT")), host::FileKind::missing);
  EXPECT_EQ(board.fs().kind(board.at("cdrive/LISTS/NEW.TXT")), host::FileKind::missing);
}

// A listing that opens for writing but can't be read back to count its
// lines, as on a file system that fails reads.
class UnreadableListingFs : public testutil::ForwardingFs {
 public:
  using ForwardingFs::ForwardingFs;
  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override {
    if (path.ends_with("/FILES.TXT")) return nullptr;
    return ForwardingFs::openread(path, status);
  }
};

TEST(Outputs, AListingThatCannotBeCountedIsLeftAlone) {
  Board board(Board::where::memory);
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
  auto before = snapshot(board);
  UnreadableListingFs fs(board.fs());
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Lesen von C:\\LISTS\\FILES.TXT"), std::string::npos);
  EXPECT_EQ(snapshot(board), before);
}

TEST(Outputs, AFailedWriteIsReportedWithTheFileAndTheReason) {
  Board board(Board::where::memory);
  testutil::FailingFs fs(board.fs(), 0);
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Schreiben von C:\\LISTS\\FILES.TXT: injected failure\n"),
            std::string::npos)
      << board.console();
}

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
TEST(Outputs, DeviceFullIsAWriteFailure) {
  Board board;
  for (const char* key : {"OUTPUT", "NEWFIL"}) {
    std::string def = testutil::readfile(board.at("VELKARO.DEF"));
    testutil::writefile(board.at("VELKARO.DEF"), std::string(key) + " /dev/full\r\n" + def);
    EXPECT_EQ(board.run(), 1) << key;
    EXPECT_NE(board.console().find("/dev/full: No space left on device"), std::string::npos) << key;
    EXPECT_FALSE(std::filesystem::exists(board.at("cdrive/LISTS/FILES.TXT")) &&
                 !testutil::readfile(board.at("cdrive/LISTS/FILES.TXT")).empty());
  }
}
#endif  // POSIX

TEST(Outputs, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"NEWFIL c:\\lists\\files.txt\r\n", "NEWFIL und OUTPUT bezeichnen dieselbe Datei"},
      {"NEWFIL cdrive/LISTS/FILES.TXT\r\n", "NEWFIL und OUTPUT bezeichnen dieselbe Datei"},
      {"OUTPUT dupelst.txt\r\n", "DUPELST.TXT und OUTPUT bezeichnen dieselbe Datei"},
      {"NEWFIL DUPELST.TXT\r\n", "NEWFIL und DUPELST.TXT bezeichnen dieselbe Datei"},
      // Named like the run's own files: the journal would be read as the
      // list's, the lock file written over, a leftover removed.
      {"NEWFIL C:\\LISTS\\FILES.TXT.velkaro-journal\r\n", "NEWFIL (C:\\LISTS\\FILES.TXT.velkaro-journal) tr\x84gt einen Namen"},
      {"NEWFIL C:\\LISTS\\.velkaro-lock\r\n", "NEWFIL (C:\\LISTS\\.velkaro-lock) tr\x84gt einen Namen"},
      {"OUTPUT C:\\LISTS\\.NEW.TXT.abcdefghij.velkaro-old\r\n", "OUTPUT (C:\\LISTS\\.NEW.TXT.abcdefghij.velkaro-old)"},
      {"NEWFIL C:\\LISTS\\FILES.TXT.velkaro-part\r\n", "NEWFIL (C:\\LISTS\\FILES.TXT.velkaro-part)"},
      {"HTMLDIR C:\\LISTS\\.velkaro-site\r\n", "HTMLDIR (C:\\LISTS\\.velkaro-site)"},
      // A zip copy is an output as the lists are.
      {"ZIPCOPY YES\r\nNEWFIL C:\\LISTS\\files.zip\r\n",
       "ZIPCOPY OUTPUT und NEWFIL bezeichnen dieselbe Datei (C:\\LISTS\\FILES.ZIP)"},
      {"ZIPCOPY YES\r\nOUTPUT C:\\LISTS\\ALL.ZIP\r\n", "ZIPCOPY OUTPUT und OUTPUT bezeichnen dieselbe Datei"},
      {"ZIPCOPY YES\r\nNEWFIL C:\\LISTS\\FILES\r\n", "ZIPCOPY NEWFIL und ZIPCOPY OUTPUT bezeichnen dieselbe Datei"},
  };
  for (const Case& c : cases) {
    Board board(Board::where::memory);
    board.write(board.at("cdrive/LISTS/FILES.TXT"), "listing\r\n");
    board.write(board.at("VELKARO.DEF"), c.line + board.read(board.at("VELKARO.DEF")));
    auto before = snapshot(board);
    EXPECT_EQ(board.run(), 1) << c.line;
    EXPECT_NE(board.console().find(c.message), std::string::npos) << board.console();
    EXPECT_EQ(snapshot(board), before) << c.line;
  }
}

// Outputs of an earlier run, for the failure cases to keep.
void writeearlieroutputs(Board& board) {
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
  board.write(board.at("cdrive/LISTS/NEW.TXT"), "earlier new files\r\n");
  board.write(board.at("DUPELST.TXT"), "earlier catalogue\r\n");
  board.write(board.at("fdsearch.ctl"), "C:\\EARLIER\\\r\n");
}

TEST(Outputs, ANextRunUndoesAHalfDoneAppendAndRemovesLeftovers) {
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
TEST(Outputs, AJournalThatIsNotTheRunsOwnIsRefused) {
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

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
TEST(Outputs, SymbolicLinksToTheListsStay) {
  Board board;
  testutil::writefile(board.at("elsewhere/new.txt"), "old");
  ASSERT_EQ(symlink(board.at("elsewhere/new.txt").c_str(), board.at("cdrive/LISTS/NEW.TXT").c_str()), 0);
  ASSERT_EQ(board.run(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(board.at("cdrive/LISTS/NEW.TXT")));
  EXPECT_EQ(testutil::readfile(board.at("elsewhere/new.txt")),
            testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/NEW.TXT"));
}
#endif  // POSIX

#ifndef _WIN32
// Links planted at the names the run creates are neither followed nor
// obeyed: nothing is created or changed where they point.
TEST(Outputs, LinksPlantedAtTheRunsNamesAreNotFollowed) {
  struct Case {
    const char* what;
    const char* name;
    bool dangling;
    int status;
  } const cases[] = {
      {"journal to a file", "cdrive/LISTS/FILES.TXT.velkaro-journal", false, 1},
      {"journal dangling", "cdrive/LISTS/FILES.TXT.velkaro-journal", true, 0},
      {"lock to a file", ".velkaro-lock", false, 1},
      {"lock dangling", ".velkaro-lock", true, 1},
  };
  for (const Case& c : cases) {
    Board board;
    writeearlieroutputs(board);
    std::string victim = board.at("victim/.bashrc");
    if (!c.dangling) testutil::writefile(victim, "the victim's");
    ASSERT_EQ(symlink(victim.c_str(), board.at(c.name).c_str()), 0);
    EXPECT_EQ(board.run(), c.status) << c.what << board.console();
    if (c.dangling)
      EXPECT_FALSE(std::filesystem::exists(victim)) << c.what;
    else
      EXPECT_EQ(testutil::readfile(victim), "the victim's") << c.what;
  }
}

TEST(Outputs, AJournalOfAnotherUserIsRefused) {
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

TEST(Outputs, ALinkOfAnotherUserAtAnOutputOrOnTheWayToItIsRefused) {
  // Planted by a co-sysop in a shared folder, it would lead the run's
  // writes into the victim's own files; the run's own links and root's are
  // followed.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a link away";
  struct Case {
    const char* what;
    const char* link;    // made a link of another user
    const char* victim;  // where it leads
  } const cases[] = {
      {"at the listing", "cdrive/LISTS/FILES.TXT", "victim/.bashrc"},
      {"at the catalogue", "DUPELST.TXT", "victim/.bashrc"},
      {"the lists' folder", "cdrive/LISTS", "victim"},
  };
  for (const Case& c : cases) {
    Board board;
    std::string victim = board.at(c.victim);
    testutil::writefile(board.at("victim/.bashrc"), "the victim's");
    std::filesystem::remove_all(board.at(c.link));
    ASSERT_EQ(symlink(victim.c_str(), board.at(c.link).c_str()), 0);
    ASSERT_EQ(lchown(board.at(c.link).c_str(), 65534, 65534), 0);
    EXPECT_EQ(board.run(), 1) << c.what;
    EXPECT_NE(board.console().find("der Verweis "), std::string::npos) << board.console();
    EXPECT_NE(board.console().find(host::nameof(board.at(c.link)) + " geh\x94rt nobody"), std::string::npos) << board.console();
    EXPECT_EQ(testutil::readfile(board.at("victim/.bashrc")), "the victim's") << c.what;
    EXPECT_EQ(std::filesystem::directory_iterator(board.at("victim"))->path().filename(), ".bashrc") << c.what;
    ASSERT_EQ(lchown(board.at(c.link).c_str(), 0, 0), 0);
    EXPECT_EQ(board.run(), 0) << c.what << board.console();
  }
}

TEST(Outputs, AJournalStillLockedIsNotUndone) {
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

// A site that runs as another user wrote: the message says whose it is and
// the two ways out, and nothing changes.
TEST(Outputs, ASiteOfAnotherUserIsRefusedWithTheWaysOut) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the site away";
  Board board;
  board.setfirst("HTMLDIR C:\\WWW");
  ASSERT_EQ(board.run(), 0);
  ASSERT_EQ(chown(board.at("cdrive/WWW/.velkaro-site").c_str(), 65534, 65534), 0);
  auto before = snapshot(board);
  EXPECT_EQ(board.run(), 1);
  std::string owner = getpwuid(65534) ? getpwuid(65534)->pw_name : "65534";
  std::string runner = getpwuid(0)->pw_name;
  std::string said = "Die Web-Seiten in C:\\WWW (HTMLDIR) hat velkaro als Benutzer " + owner +
                     " geschrieben, dieser Lauf ist " + runner + ". Entweder velkaro als " + owner +
                     " starten oder den Ordner dem Benutzer " + runner + " geben:\n  chown -R " + runner + " " +
                     host::shellword(board.at("cdrive/WWW")) + "\n";
  EXPECT_NE(board.console().find(said), std::string::npos) << said << "\n" << board.console();
  EXPECT_EQ(snapshot(board), before);
}
#endif  // POSIX

// Every run that ends with status 1 leaves every file as it was, whatever
// the cause and however far it got.
TEST(Outputs, AFailedRunChangesNoOutput) {
  struct Case {
    const char* what;
    std::function<void(Board&)> setup;
    const char* message;
    const char* detail = "";  // the line under it: the host path and the reason
  } cases[] = {
      {"misspelt area file", [](Board& b) { b.setfirst("FILECFG C:\\PB\\FILECFG.PRP"); }, "FILECFG.PRO not found\n",
       "cdrive/PB/FILECFG.PRP: No such file or directory\n"},
      {"fdsearch.ctl a folder",
       [](Board& b) {
         ASSERT_TRUE(b.fs().remove(b.at("fdsearch.ctl")).ok);
         ASSERT_TRUE(b.fs().makefolders(b.at("fdsearch.ctl")).ok);
       },
       "FDSEARCH.CTL kann nicht geoeffnet werden \n", "/fdsearch.ctl: Is a directory\n"},
      {"level not a number", [](Board& b) { b.setfirst("FILEACCESS lots"); }, "Ungueltiger Wert lots fuer FILEACCESS"},
      {"level too high", [](Board& b) { b.setfirst("FILEACCESS 65536"); }, "Ungueltiger Wert 65536 fuer FILEACCESS"},
      {"level negative", [](Board& b) { b.setfirst("FILEACCESS -1"); }, "Ungueltiger Wert -1 fuer FILEACCESS"},
      {"days not a number", [](Board& b) { b.setfirst("NEWDAYS two_weeks"); }, "Ungueltiger Wert two_weeks fuer NEWDAYS"},
      {"days with letters", [](Board& b) { b.setfirst("NEWDAYS 12xyz"); }, "Ungueltiger Wert 12xyz fuer NEWDAYS"},
      {"zip copies neither yes nor no", [](Board& b) { b.setfirst("ZIPCOPY JA"); },
       "Ungueltiger Wert JA fuer ZIPCOPY in Def-Datei VELKARO.DEF: erlaubt ist YES oder NO"},
      {"new files over a description file", [](Board& b) { b.setfirst("NEWFIL C:\\BBS\\UTIL\\FILES.BBS"); },
       "NEWFIL und "},
      {"new files over the definition file", [](Board& b) { b.setfirst("NEWFIL VELKARO.DEF"); },
       "NEWFIL und VELKARO.DEF bezeichnen dieselbe Datei"},
      {"listing onto the area file", [](Board& b) { b.setfirst("OUTPUT C:\\PB\\FILECFG.PRO"); },
       "OUTPUT und FILECFG bezeichnen dieselbe Datei"},
      {"new files over fdsearch.ctl", [](Board& b) { b.setfirst("NEWFIL fdsearch.ctl"); },
       "fdsearch.ctl und NEWFIL bezeichnen dieselbe Datei"},
      {"site folder with the sysop's pages",
       [](Board& b) {
         b.setfirst("HTMLDIR C:\\WWW");
         b.write(b.at("cdrive/WWW/index.html"), "the sysop's");
         b.write(b.at("cdrive/WWW/area-007.html"), "the sysop's");
       },
       "Der Ordner C:\\WWW (HTMLDIR) enthaelt area-007.html, das nicht von velkaro stammt",
       "cdrive/WWW/area-007.html: not written by velkaro\n"},
      {"site folder the root", [](Board& b) { b.setfirst("HTMLDIR /"); }, "Der Ordner / (HTMLDIR) enthaelt "},
      {"site folder an area's folder", [](Board& b) { b.setfirst("HTMLDIR C:\\BBS\\EMPTY"); },
       "HTMLDIR und der Ordner von Bereich 5 (C:\\BBS\\EMPTY\\) ueberschneiden sich",
       "cdrive/BBS/EMPTY/: the site's folder is, holds or lies in this folder\n"},
      {"site folder in an area's folder", [](Board& b) { b.setfirst("HTMLDIR C:\\BBS\\EMPTY\\WWW"); },
       "HTMLDIR und der Ordner von Bereich 5 (C:\\BBS\\EMPTY\\) ueberschneiden sich"},
      {"listing named like a page of the site",
       [](Board& b) {
         b.setfirst("HTMLDIR C:\\LISTS");
         b.setfirst("OUTPUT C:\\LISTS\\files.json");
       },
       "OUTPUT und HTMLDIR bezeichnen dieselbe Datei (C:\\LISTS\\files.json)"},
      {"download address not on the web", [](Board& b) { b.setfirst("FILEURL_C ftp://files.example.org/c/"); },
       "Ungueltige Adresse ftp://files.example.org/c/ fuer FILEURL_C in Def-Datei VELKARO.DEF"},
      {"site address without its scheme", [](Board& b) { b.setfirst("HTMLURL bbs.example.org"); },
       "Ungueltige Adresse bbs.example.org fuer HTMLURL"},
      {"listing in a missing folder", [](Board& b) { b.setfirst("OUTPUT C:\\NOWHERE\\FILES.TXT"); },
       "Ausgabedatei C:\\NOWHERE\\FILES.TXT konnte nicht ge\x94" "ffnet werden\n",
       "cdrive/NOWHERE/.velkaro-lock: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    Board board(Board::where::memory);
    writeearlieroutputs(board);
    c.setup(board);
    auto before = snapshot(board);
    EXPECT_EQ(board.run(), 1) << c.what;
    EXPECT_NE(board.console().find(c.message), std::string::npos) << c.what << "\n" << board.console();
    EXPECT_NE(board.console().find(c.detail), std::string::npos) << c.what << "\n" << board.console();
    EXPECT_EQ(board.console().find("ready."), std::string::npos) << c.what;
    EXPECT_EQ(snapshot(board), before) << c.what;
  }
}

// A run started in the wrong folder, whose site's folder is relative,
// fails and leaves no folder behind, nor the folders it made above it; one
// that was there stays.
TEST(Outputs, AFailedRunTakesAwayTheSiteFolderItMade) {
  Board board(Board::where::memory);
  board.setfirst("HTMLDIR pub/web/www");
  board.setfirst("FILECFG C:\\PB\\MISSING.PRO");
  EXPECT_EQ(board.run(), 1);
  EXPECT_FALSE(exists(board, board.at("pub")));
  board.setfirst("HTMLDIR www");
  EXPECT_EQ(board.run(), 1);
  EXPECT_FALSE(exists(board, board.at("www")));
  ASSERT_TRUE(board.fs().makefolders(board.at("www")).ok);
  EXPECT_EQ(board.run(), 1);
  EXPECT_TRUE(board.fs().kind(board.at("www")) == host::FileKind::directory);
}

TEST(Outputs, ADefinitionFileWithAByteOrderMarkIsRead) {
  Board board;
  std::string def = testutil::readfile(board.at("VELKARO.DEF"));
  testutil::writefile(board.at("VELKARO.DEF"), "\xEF\xBB\xBFOUTPUT C:\\LISTS\\FILES.TXT\r\n" + def);
  EXPECT_EQ(board.run(), 0) << board.console();
  EXPECT_EQ(board.listing(), testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/FILES.TXT"));
}

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
// Records where files are created, locked or renamed to.
class RecordingFs : public testutil::ForwardingFs {
 public:
  std::vector<std::string> created;
  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override {
    if (kind(path) != host::FileKind::other) created.push_back(path);
    return ForwardingFs::openwrite(path, mode, status);
  }
  std::unique_ptr<host::WritableFile> createnew(const std::string& path, host::Status* status) override {
    created.push_back(path);
    return ForwardingFs::createnew(path, status);
  }
  host::LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override {
    created.push_back(path);
    return ForwardingFs::lock(path, wait);
  }
  host::Status rename(const std::string& from, const std::string& to) override {
    created.push_back(to);
    return ForwardingFs::rename(from, to);
  }
};

TEST(Outputs, DevicesAreWrittenWithoutFilesBesideThem) {
  // Nothing is put beside /dev/null, which a normal user can't do, nor in
  // a temporary folder that may not exist.
  for (const char* line : {"OUTPUT /dev/null", "NEWFIL /dev/null"}) {
    Board board;
    board.setfirst(line);
    board.setfirst("NEWFIL /dev/null");
    // Nor a zip copy of a list written to a device.
    board.setfirst("ZIPCOPY YES");
    // What a killed run left for the devices is cleared away.
    if (std::string(line).starts_with("OUTPUT")) testutil::writefile(board.at("velkaro-listing.velkaro-part"), "stale");
    testutil::writefile(board.at("velkaro-newfiles.velkaro-new"), "stale");
    const char* tmpdir = std::getenv("TMPDIR");
    std::string kept = tmpdir ? tmpdir : "";
    setenv("TMPDIR", "/nonexistent/velkaro", 1);
    RecordingFs fs;
    int status = board.run(fs);
    if (tmpdir) setenv("TMPDIR", kept.c_str(), 1); else unsetenv("TMPDIR");
    EXPECT_EQ(status, 0) << board.console();
    for (const std::string& path : fs.created) EXPECT_FALSE(path.starts_with("/dev/")) << path;
    EXPECT_EQ(testutil::readfile(board.at("DUPELST.TXT")),
              testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/DUPELST.TXT"));
    for (const auto& entry : std::filesystem::directory_iterator(board.at("")))
      EXPECT_EQ(entry.path().string().find(".velkaro-"), entry.path().string().find(".velkaro-lock")) << entry.path();
  }
}

TEST(Outputs, ADescriptionFileThatIsNoFileIsNotRead) {
  // A pipe would hold the run, a device feed it without end.
  for (bool pipe : {true, false}) {
    Board board;
    std::string descfile = board.at("cdrive/BBS/UTIL/FILES.BBS");
    std::filesystem::remove(descfile);
    if (pipe)
      ASSERT_EQ(mkfifo(descfile.c_str(), 0600), 0);
    else
      std::filesystem::create_symlink("/dev/zero", descfile);
    EXPECT_EQ(board.run(), 0);
    EXPECT_NE(board.listing().find("PKZIP.EXE       42166 93-02-01  No description available"), std::string::npos);
  }
}
#endif  // POSIX

TEST(Outputs, AJournalThatCannotBeRemovedUndoesTheCommit) {
  class KeepingFs : public testutil::ForwardingFs {
   public:
    using ForwardingFs::ForwardingFs;
    host::Status remove(const std::string& path) override {
      if (path.ends_with(".velkaro-journal") && !failed_) {
        failed_ = true;
        return host::Status::failure("injected failure");
      }
      return ForwardingFs::remove(path);
    }

   private:
    bool failed_ = false;
  };
  Board board(Board::where::memory);
  writeearlieroutputs(board);
  auto before = snapshot(board);
  KeepingFs fs(board.fs());
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find(".velkaro-journal: injected failure"), std::string::npos) << board.console();
  EXPECT_EQ(snapshot(board), before);
}

TEST(Outputs, RunningOutOfMemoryIsAMessage) {
  class ExhaustedFs : public testutil::ForwardingFs {
   public:
    using ForwardingFs::ForwardingFs;
    std::optional<host::FileList> listfiles(const std::string&, size_t, const host::FileFilter&) override {
      throw std::bad_alloc();
    }
  };
  Board board(Board::where::memory);
  writeearlieroutputs(board);
  auto before = snapshot(board);
  ExhaustedFs fs(board.fs());
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Zu wenig Speicher"), std::string::npos);
  EXPECT_EQ(snapshot(board), before);
}

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
// Sends a stop signal to the process itself the first time `when` names
// the operation: reading an area's directory (temporary files exist, the
// commit has not begun) or a rename (the commit is under way).
class StoppingFs : public testutil::ForwardingFs {
 public:
  enum class when { listing, commit };
  explicit StoppingFs(when at) : at_(at) {}
  std::optional<host::FileList> listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) override {
    if (at_ == when::listing) stop();
    return ForwardingFs::listfiles(dir, keep, take);
  }
  host::Status rename(const std::string& from, const std::string& to) override {
    if (at_ == when::commit) stop();
    return ForwardingFs::rename(from, to);
  }

 private:
  void stop() {
    if (!sent_) raise(SIGTERM);
    sent_ = true;
  }
  when at_;
  bool sent_ = false;
};

// The web site's folder, file by file.
std::map<std::string, std::string> sitesnapshot(const Board& board) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(board.at("cdrive/WWW")))
    files[entry.path().filename().string()] = testutil::readfile(entry.path().string());
  return files;
}

TEST(OutputsDeathTest, TheWebSiteComesWithARunThatCompletesOnly) {
  Board board;
  board.setfirst("HTMLDIR C:\\WWW\r\nHTMLTITLE  The \x84rger & <Co> BBS #1  ");
  ASSERT_EQ(board.run(), 0) << board.console();
  auto site = sitesnapshot(board);
  std::set<std::string> names;
  for (const auto& [name, bytes] : site) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{".velkaro-lock", ".velkaro-site", "area-1.html", "area-4.html", "area-5.html",
                                          "area-8.html", "files.json", "index.html", "new.html", "new.xml"}));
  EXPECT_EQ(site[".velkaro-site"], "velkaro site 1\narea-1.html\narea-4.html\narea-5.html\narea-8.html\nfiles.json\n"
                                   "index.html\nnew.html\nnew.xml\n");
  EXPECT_NE(site["index.html"].find("<title>File list - The \xC3\xA4rger &amp; &lt;Co&gt; BBS #1</title>"),
            std::string::npos);
  // The texts are the listing's: wrapped at 46 columns, the lost text.
  EXPECT_NE(site["files.json"].find("\"description\":[\"Doom shareware episode one: the classic first\","
                                    "\"person shooter by id Software\",\"Requires a 386 and 4 MB of memory.\""),
            std::string::npos)
      << site["files.json"];
  EXPECT_NE(site["area-1.html"].find("No description available"), std::string::npos);

  // A run that fails, and one that is stopped, leave the site as it was.
  testutil::writefile(board.at("cdrive/BBS/UTIL/NEWFILE.ZIP"), "new");
  std::filesystem::remove(board.at("fdsearch.ctl"));
  testutil::makedirs(board.at("fdsearch.ctl"));
  EXPECT_EQ(board.run(), 1);
  EXPECT_EQ(sitesnapshot(board), site);
  std::filesystem::remove(board.at("fdsearch.ctl"));
  EXPECT_EXIT(
      {
        StoppingFs fs(StoppingFs::when::listing);
        std::exit(board.run(fs));
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(sitesnapshot(board), site);
  ASSERT_EQ(board.run(), 0);
  EXPECT_NE(sitesnapshot(board)["area-4.html"].find("NEWFILE<wbr>.ZIP"), std::string::npos);
}

// Under a file-size limit (ulimit -f) a write that passes it fails like
// any other, instead of the system killing the run in the middle.
TEST(OutputsDeathTest, AFileSizeLimitIsAWriteError) {
  Board board;
  writeearlieroutputs(board);
  auto before = snapshot(board);
  EXPECT_EXIT(
      {
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 1000;
        setrlimit(RLIMIT_FSIZE, &limit);
        int status = board.run();
        std::fputs(board.console().c_str(), stderr);
        std::exit(status);
      },
      ::testing::ExitedWithCode(1), "Fehler beim Schreiben von .*: File too large");
  EXPECT_EQ(snapshot(board), before);
}

TEST(OutputsDeathTest, AStopBeforeTheCommitChangesNothing) {
  Board board;
  writeearlieroutputs(board);
  auto before = snapshot(board);
  EXPECT_EXIT(
      {
        StoppingFs fs(StoppingFs::when::listing);
        std::exit(board.run(fs));
      },
      ::testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EQ(snapshot(board), before);
}

TEST(OutputsDeathTest, AStopDuringTheCommitLetsItFinish) {
  Board board;
  EXPECT_EXIT(
      {
        StoppingFs fs(StoppingFs::when::commit);
        std::exit(board.run(fs));
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(board.listing(), testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/FILES.TXT"));
}
#endif  // POSIX

}  // namespace

namespace {

using testutil::Child;

// How the sysop stops a run: Ctrl-C or Ctrl-Break on Windows stop as
// SIGINT does.
#ifdef _WIN32
constexpr int kStopSignals[] = {SIGINT};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#endif

Child start(const Board& board) { return Child(VELKARO_PROGRAM, board.at("")); }

// Output into a pipe, as into a log: whole lines, no carriage returns.
TEST(Outputs, ThroughAPipeEveryLineStands) {
  Board board;
  Child child = start(board);
  std::string seen;
  EXPECT_EQ(child.finish(seen), 0) << seen;
  EXPECT_EQ(seen.find('\r'), std::string::npos) << seen;
  for (const char* line : {"\nBereich 1 My_Games: ", "\nBereich 8 Gone: Verzeichnis C:\\BBS\\GONE\\ nicht gefunden",
                           "\nGeschrieben: C:\\LISTS\\FILES.TXT, ", "\nready.\n"})
    EXPECT_NE(seen.find(line), std::string::npos) << line << "\n" << seen;
}

TEST(Outputs, AStoppedRunThatWaitsForAnotherChangesNothing) {
  for (int signal : kStopSignals) {
    Board board;
    writeearlieroutputs(board);
    auto before = snapshot(board);
    // Another run holds the lock of the board's folder.
    host::HostFs fs;
    host::LockAttempt other = fs.lock(board.at(".velkaro-lock"), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.lock);
    Child child = start(board);
    std::string seen;
    ASSERT_TRUE(child.waitfor("es wird gewartet.\n", seen)) << seen;
    child.stop(signal);
    EXPECT_EQ(child.finish(seen), 128 + signal);
    EXPECT_NE(seen.find("keine Ausgabedatei wurde veraendert"), std::string::npos) << seen;
    EXPECT_EQ(snapshot(board), before) << signal;
  }
}

TEST(Outputs, RunsStartedTogetherTakeTurns) {
  // Four runs at once write what four runs one after the other write.
  constexpr int kRuns = 4;
  Board alone;
  for (int i = 0; i < kRuns; ++i) {
    std::string seen;
    ASSERT_EQ(start(alone).finish(seen), 0) << seen;
  }
  for (int round = 0; round < 5; ++round) {
    Board board;
    std::vector<Child> children;
    for (int i = 0; i < kRuns; ++i) children.push_back(start(board));
    for (Child& child : children) {
      std::string seen;
      EXPECT_EQ(child.finish(seen), 0) << seen;
    }
    EXPECT_EQ(board.listing(), alone.listing()) << round;
    for (const char* list : {"cdrive/LISTS/NEW.TXT", "DUPELST.TXT", "fdsearch.ctl"})
      EXPECT_EQ(testutil::readfile(board.at(list)), testutil::readfile(alone.at(list))) << list;
  }
}

}  // namespace

#ifdef _WIN32
#include "host/winapi.h"

namespace {

TEST(Outputs, AListAnotherProgramHoldsOpenFailsTheRunAndChangesNothing) {
  // The new-files list is replaced first, DUPELST.TXT second: a failure at
  // either rename undoes what the commit did before it.
  for (const char* held : {"cdrive/LISTS/NEW.TXT", "DUPELST.TXT"}) {
    Board board;
    writeearlieroutputs(board);
    auto before = snapshot(board);
    // A caller downloading the list, letting others read it only.
    HANDLE download = CreateFileW(host::widen(board.at(held)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(download, INVALID_HANDLE_VALUE);
    host::HostFs fs(std::chrono::milliseconds(100));
    EXPECT_EQ(board.run(fs), 1) << held;
    CloseHandle(download);
    EXPECT_NE(board.console().find("von einem anderen Programm belegt"), std::string::npos) << board.console();
    EXPECT_NE(board.console().find("Keine Ausgabedatei wurde veraendert"), std::string::npos) << board.console();
    EXPECT_EQ(snapshot(board), before) << held << "\n" << board.console();
  }
}

TEST(Outputs, AStopDuringTheCommitLetsItFinishOnWindows) {
  // The new-files list held open makes the commit wait until it is let go;
  // the journal shows that the commit has begun.
  Board alone, board;
  for (const Board* each : {&alone, &board}) testutil::writefile(each->at("cdrive/LISTS/NEW.TXT"), "earlier\r\n");
  std::string seen;
  ASSERT_EQ(start(alone).finish(seen), 0) << seen;
  HANDLE download = CreateFileW(host::widen(board.at("cdrive/LISTS/NEW.TXT")).c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(download, INVALID_HANDLE_VALUE);
  HANDLE changes = FindFirstChangeNotificationW(host::widen(board.at("cdrive/LISTS")).c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(changes, INVALID_HANDLE_VALUE);
  Child child = start(board);
  while (!std::filesystem::exists(testutil::hostpath(board.at("cdrive/LISTS/FILES.TXT.velkaro-journal")))) {
    ASSERT_EQ(WaitForSingleObject(changes, INFINITE), WAIT_OBJECT_0);
    FindNextChangeNotification(changes);
  }
  FindCloseChangeNotification(changes);
  child.stop(SIGINT);
  CloseHandle(download);
  EXPECT_EQ(child.finish(seen), 0) << seen;
  EXPECT_EQ(board.listing(), alone.listing());
  for (const char* list : {"cdrive/LISTS/NEW.TXT", "DUPELST.TXT", "fdsearch.ctl"})
    EXPECT_EQ(testutil::readfile(board.at(list)), testutil::readfile(alone.at(list))) << list;
}

}  // namespace
#endif
