// What a run leaves when it can't finish: the outputs as they were.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/board.h"
#include "tests/failingfs.h"
#include "tests/testutil.h"

namespace {

using testutil::Board;

// The four outputs and every file beside them, byte for byte.
std::map<std::string, std::string> snapshot(const Board& board) {
  std::map<std::string, std::string> files;
  for (const std::string& dir : {board.at(""), board.at("cdrive/LISTS")})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file()) files[entry.path().string()] = testutil::readfile(entry.path().string());
  return files;
}

TEST(Outputs, AFailedWriteAnywhereLeavesEveryOutputAsItWas) {
  Board board;
  testutil::writefile(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n\x1A");
  testutil::writefile(board.at("cdrive/LISTS/NEW.TXT"), "earlier new files\r\n");
  testutil::writefile(board.at("DUPELST.TXT"), "earlier catalogue\r\n");
  testutil::writefile(board.at("fdsearch.ctl"), "C:\\EARLIER\\\r\n\x1A");
  auto before = snapshot(board);
  long failat = 0;
  for (;; ++failat) {
    testutil::FailingFs fs(failat);
    int status = board.run(fs);
    if (fs.writes() <= failat) {
      EXPECT_EQ(status, 0);
      break;
    }
    ASSERT_EQ(status, 1) << "write " << failat;
    auto after = snapshot(board);
    // fdsearch.ctl may be created by the check that it can be opened; its
    // content stays.
    ASSERT_EQ(after, before) << "write " << failat;
  }
  EXPECT_GT(failat, 10);
  std::string listing = board.listing();
  EXPECT_EQ(listing.substr(0, 15), "Earlier run\r\n\r\n");
  EXPECT_EQ(testutil::readfile(board.at("fdsearch.ctl")).substr(0, 14), "C:\\EARLIER\\\r\nC");
}

TEST(Outputs, AFailedRunRemovesTheListingItCreated) {
  Board board;
  testutil::FailingFs fs(3);
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_FALSE(std::filesystem::exists(board.at("cdrive/LISTS/FILES.TXT")));
  EXPECT_FALSE(std::filesystem::exists(board.at("cdrive/LISTS/NEW.TXT")));
}

// A listing that opens for writing but can't be read back to count its
// lines, as on a file system that fails reads.
class UnreadableListingFs : public host::PosixFs {
 public:
  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override {
    if (path.ends_with("/FILES.TXT")) return nullptr;
    return PosixFs::openread(path, status);
  }
};

TEST(Outputs, AListingThatCannotBeCountedIsLeftAlone) {
  Board board;
  testutil::writefile(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
  auto before = snapshot(board);
  UnreadableListingFs fs;
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Lesen von C:\\LISTS\\FILES.TXT"), std::string::npos);
  EXPECT_EQ(snapshot(board), before);
}

TEST(Outputs, AFailedWriteIsReportedWithTheFileAndTheReason) {
  Board board;
  testutil::FailingFs fs(0);
  EXPECT_EQ(board.run(fs), 1);
  EXPECT_NE(board.console().find("Fehler beim Schreiben von C:\\LISTS\\FILES.TXT: injected failure\n"),
            std::string::npos)
      << board.console();
}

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

TEST(Outputs, OutputsThatAreOneFileAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* line;
    const char* message;
  } cases[] = {
      {"NEWFIL c:\\lists\\files.txt\r\n", "NEWFIL und OUTPUT bezeichnen dieselbe Datei"},
      {"NEWFIL cdrive/LISTS/FILES.TXT\r\n", "NEWFIL und OUTPUT bezeichnen dieselbe Datei"},
      {"OUTPUT dupelst.txt\r\n", "DUPELST.TXT und OUTPUT bezeichnen dieselbe Datei"},
      {"NEWFIL DUPELST.TXT\r\n", "NEWFIL und DUPELST.TXT bezeichnen dieselbe Datei"},
  };
  for (const Case& c : cases) {
    Board board;
    testutil::writefile(board.at("cdrive/LISTS/FILES.TXT"), "listing\r\n");
    std::string def = testutil::readfile(board.at("VELKARO.DEF"));
    testutil::writefile(board.at("VELKARO.DEF"), c.line + def);
    auto before = snapshot(board);
    EXPECT_EQ(board.run(), 1) << c.line;
    EXPECT_NE(board.console().find(c.message), std::string::npos) << board.console();
    EXPECT_EQ(snapshot(board), before) << c.line;
  }
}

TEST(Outputs, ANextRunUndoesAHalfDoneAppendAndRemovesLeftovers) {
  Board board;
  std::string listing = board.at("cdrive/LISTS/FILES.TXT");
  testutil::writefile(listing, "Old\r\n\x1A" "half of a part");
  // Sizes and final Ctrl-Z of the listing and fdsearch.ctl, whether the two
  // lists existed.
  testutil::writefile(listing + ".velkaro-journal", "6 1\n-1 0\n1\n1\n");
  testutil::writefile(listing + ".velkaro-part", "stale");
  testutil::writefile(board.at("cdrive/LISTS/NEW.TXT.velkaro-new"), "stale");
  testutil::writefile(board.at("DUPELST.TXT.velkaro-new"), "stale");
  ASSERT_EQ(board.run(), 0);
  std::string expected = testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/FILES.TXT");
  // The Ctrl-Z is back before the run, which then removes it again.
  EXPECT_EQ(board.listing().substr(0, 5), "Old\r\n");
  EXPECT_EQ(board.listing().size(), 5 + expected.size());
  for (const char* leftover : {"cdrive/LISTS/FILES.TXT.velkaro-journal", "cdrive/LISTS/FILES.TXT.velkaro-part",
                               "cdrive/LISTS/NEW.TXT.velkaro-new", "DUPELST.TXT.velkaro-new"})
    EXPECT_FALSE(std::filesystem::exists(board.at(leftover))) << leftover;
}

TEST(Outputs, SymbolicLinksToTheListsStay) {
  Board board;
  testutil::writefile(board.at("elsewhere/new.txt"), "old");
  ASSERT_EQ(symlink(board.at("elsewhere/new.txt").c_str(), board.at("cdrive/LISTS/NEW.TXT").c_str()), 0);
  ASSERT_EQ(board.run(), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(board.at("cdrive/LISTS/NEW.TXT")));
  EXPECT_EQ(testutil::readfile(board.at("elsewhere/new.txt")),
            testutil::readfile(std::string(VELKARO_SOURCE_DIR) + "/tests/e2e/expected/first/NEW.TXT"));
}

}  // namespace

namespace {

// The program itself, stopped by a signal while it waits for a description
// file that is a pipe nobody writes to.
TEST(Outputs, AStoppedRunRemovesItsTemporariesAndChangesNothing) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Board board;
    if (signal != SIGHUP) testutil::writefile(board.at("cdrive/LISTS/FILES.TXT"), "Earlier run\r\n");
    std::string pipe = board.at("cdrive/BBS/UTIL/FILES.BBS");
    std::filesystem::remove(pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    auto before = snapshot(board);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (chdir(board.at("").c_str()) != 0) _exit(99);
      FILE* out = std::freopen("console.txt", "w", stdout);
      if (!out) _exit(99);
      execl(VELKARO_PROGRAM, VELKARO_PROGRAM, "VELKARO.DEF", static_cast<char*>(nullptr));
      _exit(98);
    }
    // The part is being written once its temporary file exists.
    std::string part = board.at("cdrive/LISTS/FILES.TXT.velkaro-part");
    for (int wait = 0; wait < 500 && !std::filesystem::exists(part); ++wait) usleep(10000);
    usleep(100000);
    kill(child, signal);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << signal;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    std::string console = testutil::readfile(board.at("console.txt"));
    std::filesystem::remove(board.at("console.txt"));
    EXPECT_NE(console.find("keine Ausgabedatei wurde veraendert"), std::string::npos) << console;
    EXPECT_EQ(snapshot(board), before) << signal;
  }
}

}  // namespace
