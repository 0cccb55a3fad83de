// What RunOutputs makes of a run's outputs: staged apart, synced and put
// in place by the commit under the journal, locked against other runs,
// refused when they are one file or not the run's own, left as they were by
// a run that fails or is stopped before the commit.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <pwd.h>
#include <unistd.h>
#endif

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "host/format.h"
#include "tests/board.h"
#include "tests/boardoutputs.h"
#include "tests/child.h"
#include "tests/failingfs.h"
#include "tests/forwardingfs.h"
#include "tests/testutil.h"

namespace {

using testutil::Board;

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

INSTANTIATE_TEST_SUITE_P(RunOutputs, FailedWrite,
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
TEST(RunOutputs, EverythingRenamedIntoPlaceIsSyncedInOneBatchAFolderFirst) {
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

TEST(RunOutputs, AFailedRunRemovesTheListingItCreated) {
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

TEST(RunOutputs, AListingThatCannotBeCountedIsLeftAlone) {
  Board board(Board::where::memory);
  board.write(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
  auto before = snapshot(board);
  UnreadableListingFs fs(board.fs());
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Lesen von C:\\LISTS\\FILES.TXT"), std::string::npos);
  EXPECT_EQ(snapshot(board), before);
}

TEST(RunOutputs, AFailedWriteIsReportedWithTheFileAndTheReason) {
  Board board(Board::where::memory);
  testutil::FailingFs fs(board.fs(), 0);
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Schreiben von C:\\LISTS\\FILES.TXT: injected failure\n"),
            std::string::npos)
      << board.console();
}

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
TEST(RunOutputs, DeviceFullIsAWriteFailure) {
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

TEST(RunOutputs, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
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

#ifndef _WIN32  // devices, FIFOs, symbolic links, signals
TEST(RunOutputs, SymbolicLinksToTheListsStay) {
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
TEST(RunOutputs, LinksPlantedAtTheRunsNamesAreNotFollowed) {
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

TEST(RunOutputs, ALinkOfAnotherUserAtAnOutputOrOnTheWayToItIsRefused) {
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

// A site that runs as another user wrote: the message says whose it is and
// the two ways out, and nothing changes.
TEST(RunOutputs, ASiteOfAnotherUserIsRefusedWithTheWaysOut) {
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

// A run started in the wrong folder, whose site's folder is relative,
// fails and leaves no folder behind, nor the folders it made above it; one
// that was there stays.
TEST(RunOutputs, AFailedRunTakesAwayTheSiteFolderItMade) {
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

TEST(RunOutputs, DevicesAreWrittenWithoutFilesBesideThem) {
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
#endif  // POSIX

TEST(RunOutputs, AJournalThatCannotBeRemovedUndoesTheCommit) {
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

TEST(RunOutputsDeathTest, TheWebSiteComesWithARunThatCompletesOnly) {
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
TEST(RunOutputsDeathTest, AFileSizeLimitIsAWriteError) {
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

TEST(RunOutputsDeathTest, AStopBeforeTheCommitChangesNothing) {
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

TEST(RunOutputsDeathTest, AStopDuringTheCommitLetsItFinish) {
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

TEST(RunOutputs, AStoppedRunThatWaitsForAnotherChangesNothing) {
  for (int signal : kStopSignals) {
    Board board;
    writeearlieroutputs(board);
    auto before = snapshot(board);
    // Another run holds the lock of the board's folder.
    host::HostFs fs;
    host::LockAttempt other = fs.lock(board.at(".velkaro-lock"), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.lock);
    Child child = startrun(board);
    std::string seen;
    ASSERT_TRUE(child.waitfor("es wird gewartet.\n", seen)) << seen;
    child.stop(signal);
    EXPECT_EQ(child.finish(seen), 128 + signal);
    EXPECT_NE(seen.find("keine Ausgabedatei wurde veraendert"), std::string::npos) << seen;
    EXPECT_EQ(snapshot(board), before) << signal;
  }
}

TEST(RunOutputs, RunsStartedTogetherTakeTurns) {
  // Four runs at once write what four runs one after the other write.
  constexpr int kRuns = 4;
  Board alone;
  for (int i = 0; i < kRuns; ++i) {
    std::string seen;
    ASSERT_EQ(startrun(alone).finish(seen), 0) << seen;
  }
  for (int round = 0; round < 5; ++round) {
    Board board;
    std::vector<Child> children;
    for (int i = 0; i < kRuns; ++i) children.push_back(startrun(board));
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

TEST(RunOutputs, AListAnotherProgramHoldsOpenFailsTheRunAndChangesNothing) {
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

TEST(RunOutputs, AStopDuringTheCommitLetsItFinishOnWindows) {
  // The new-files list held open makes the commit wait until it is let go;
  // the journal shows that the commit has begun.
  Board alone, board;
  for (const Board* each : {&alone, &board}) testutil::writefile(each->at("cdrive/LISTS/NEW.TXT"), "earlier\r\n");
  std::string seen;
  ASSERT_EQ(startrun(alone).finish(seen), 0) << seen;
  HANDLE download = CreateFileW(host::widen(board.at("cdrive/LISTS/NEW.TXT")).c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(download, INVALID_HANDLE_VALUE);
  HANDLE changes = FindFirstChangeNotificationW(host::widen(board.at("cdrive/LISTS")).c_str(), FALSE,
                                                FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(changes, INVALID_HANDLE_VALUE);
  Child child = startrun(board);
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
