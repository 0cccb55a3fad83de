// A small board for whole runs: eight area records (an empty slot, an area
// above the access level, one excluded by a flag, one without the demanded
// flag, an empty one, one whose directory is gone), description files with
// every kind of line, and files with fixed dates. The clock is fixed at
// 2026-12-16. The board is on the disk, or in a MemFs when the run's work
// with the disk is not what a test looks at; there the run's threads take
// turns (SerialThreads), so that the run goes the same way every time.
#ifndef VELKARO_TESTS_BOARD_H_
#define VELKARO_TESTS_BOARD_H_

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/fs.h"
#include "tests/memfs.h"
#include "tests/serialthreads.h"
#include "tests/testutil.h"

namespace testutil {

inline constexpr uint32_t kFlagA = 0x80000000;
inline constexpr uint32_t kFlagX = 0x00000100;  // X is bit 8

class Board {
 public:
  enum class where { disk, memory };
  // `terminal` makes the console stand for a terminal rather than a log.
  explicit Board(bool terminal = false) : Board(where::disk, terminal) {}
  explicit Board(where place, bool terminal = false)
      : console_(terminal), memory_(place == where::memory ? std::make_unique<MemFs>(kMemoryFolder) : nullptr) {
    if (!memory_) dir_.emplace();
    if (memory_) memory_->takethreadsinturns(serial_.emplace());
    std::string c = at("cdrive");
    std::string bbs = c + "/BBS";
    write(at("VELKARO.DEF"),
          "# velkaro test board\r\n"
          "OUTPUT   C:\\LISTS\\FILES.TXT\r\n"
          "NEWFIL   C:\\LISTS\\NEW.TXT\r\n"
          "FILECFG  C:\\PB\\FILECFG.PRO\r\n"
          "!FILEFLAGS X\r\n"
          "FILEFLAGS  A\r\n"
          "FILEACCESS 100\r\n"
          "NEWDAYS 10\r\n"
          "LOSTTEXT No_description_available\r\n"
          "DRIVE_C cdrive\r\n");
    makedirs(c + "/LISTS");
    write(c + "/PB/FILECFG.PRO",
          testutil::arearecord("My_Games", "C:\\BBS\\GAMES\\FILES.BBS", "C:\\BBS\\GAMES\\", 10, kFlagA) +
              testutil::arearecord("", "", "", 0, 0) +
              testutil::arearecord("Sysop only", "C:\\BBS\\SYSOP\\FILES.BBS", "C:\\BBS\\SYSOP\\", 500, kFlagA) +
              testutil::arearecord("Utilities", "c:\\bbs\\util\\files.bbs", "C:\\BBS\\UTIL", 100, kFlagA) +
              testutil::arearecord("Empty area", "C:\\BBS\\EMPTY\\FILES.BBS", "C:\\BBS\\EMPTY\\", 0, kFlagA) +
              testutil::arearecord("Excluded", "C:\\BBS\\UTIL\\FILES.BBS", "C:\\BBS\\UTIL\\", 0, kFlagA | kFlagX) +
              testutil::arearecord("Not flagged", "C:\\BBS\\UTIL\\FILES.BBS", "C:\\BBS\\UTIL\\", 0, 0) +
              testutil::arearecord("Gone", "C:\\BBS\\GONE\\FILES.BBS", "C:\\BBS\\GONE\\", 0, kFlagA));
    write(bbs + "/GAMES/FILES.BBS",
          "================ Games ================\r\n"
          "DOOM.ZIP    [03] Doom shareware episode one: the classic first person shooter by id Software\r\n"
          "             Requires a 386 and 4 MB of memory.\r\n"
          " +Knee-deep in the dead.\r\n"
          "+Registered version available\r\n"
          "!Uploaded by the sysop\r\n"
          "QUAKE.ZIP [123] Quake test\r\n"
          "quake.zip lower case line, not indexed\r\n"
          "README\r\n"
          "             The first continuation line gives the text.\r\n"
          "README.TXT  \r\n"
          "  + a plus after two blanks ends the description\r\n"
          "TAB.ZIP\tA tab follows the name\r\n"
          "\r\n"
          "NOTHERE.ZIP an entry for a file that is gone\r\n");
    file(bbs + "/GAMES/DOOM.ZIP", 2345678, 2026, 12, 10);
    file(bbs + "/GAMES/QUAKE.ZIP", 999, 1996, 6, 22);
    file(bbs + "/GAMES/README", 12, 2026, 12, 6);
    file(bbs + "/GAMES/README.TXT", 0, 1999, 12, 31);
    file(bbs + "/GAMES/TAB.ZIP", 77, 2000, 1, 1);
    file(bbs + "/GAMES/files.bbs", 5, 2027, 3, 1);
    file(bbs + "/GAMES/NODESC.ARJ", 4096, 2026, 12, 16);
    write(bbs + "/UTIL/FILES.BBS", "PKZIP.EXE PKWARE compression utility, version 2.04g\r\n");
    file(bbs + "/UTIL/PKZIP.EXE", 42166, 1993, 2, 1);
    makedirs(bbs + "/EMPTY");
    write(bbs + "/SYSOP/FILES.BBS", "");
  }

  int run() { return run(fs()); }

  // Runs with the working directory in the board.
  int run(host::Fs& fs, const std::vector<std::string>& args = {"VELKARO.DEF"}) {
    return runprogram(memory_ ? "" : dir_->path(), fs, console_, {126, 11, 16}, args);
  }

  // Puts `line` first in the definition file, so that its key wins.
  void setfirst(const std::string& line) { write(at("VELKARO.DEF"), line + "\r\n" + read(at("VELKARO.DEF"))); }

  std::string listing() const { return read(at("cdrive/LISTS/FILES.TXT")); }
  std::string at(const std::string& name) const {
    return memory_ ? std::string(kMemoryFolder) + "/" + name : dir_->at(name);
  }
  const std::string& console() const { return console_.text(); }
  // The file system the board is in.
  // The threads a board in memory started in its runs.
  size_t threadsstarted() { return serial_ ? serial_->started() : 0; }
  host::Fs& fs() { return memory_ ? static_cast<host::Fs&>(*memory_) : disk_; }
  // A file of the board at a path from at(), and one written there with
  // the folders above it.
  std::string read(const std::string& path) const {
    return memory_ ? memory_->readfile(path) : testutil::readfile(path);
  }
  void write(const std::string& path, std::string_view bytes) {
    memory_ ? memory_->writefile(path, bytes) : writefile(path, bytes);
  }

 private:
  static constexpr char kMemoryFolder[] = "/board";

  void file(const std::string& path, size_t size, int year, int month, int day) {
    write(path, std::string(size, 'x'));
    if (memory_)
      memory_->settime(path, testutil::localnoon(year, month, day));
    else
      testutil::settime(path, testutil::localnoon(year, month, day));
  }
  void makedirs(const std::string& path) { memory_ ? memory_->makedirs(path) : testutil::makedirs(path); }

  std::optional<testutil::TempDir> dir_;
  testutil::CapturingConsole console_;
  std::unique_ptr<MemFs> memory_;
  std::optional<SerialThreads> serial_;
  host::HostFs disk_;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_BOARD_H_
