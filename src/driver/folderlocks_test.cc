#include "driver/folderlocks.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/testutil.h"

namespace driver {
namespace {

using std::chrono::seconds;

TEST(FolderLocks, AnotherRunsLockIsWaitedForUpToTheLimit) {
  testutil::TempDir dir;
  testutil::makedirs(dir.at("lists"));
  host::HostFs fs;
  host::LockAttempt other = fs.lock(dir.at("lists/.velkaro-lock"), std::chrono::milliseconds(0));
  ASSERT_TRUE(other.lock);
  testutil::CapturingConsole console;
  FolderLocks locks(fs, console);
  std::optional<runfailure> failure = locks.take({{dir.at("lists"), "C:\\LISTS\\FILES.TXT"}}, seconds(0));
  ASSERT_TRUE(failure);
  say(console, *failure);
  const std::string& said = console.text();
  EXPECT_NE(said.find("es wird gewartet.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Die Sperre " + dir.at("lists/.velkaro-lock") + " ist nach 0 Sekunden noch belegt"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("LOCKWAIT"), std::string::npos) << said;
#ifdef __linux__
  EXPECT_NE(said.find("(von Prozess " + std::to_string(getpid()) + ")"), std::string::npos) << said;
#endif
  other.lock.reset();
  FolderLocks again(fs, console);
  EXPECT_FALSE(again.take({{dir.at("lists"), "C:\\LISTS\\FILES.TXT"}}, seconds(0)));
}

#ifndef _WIN32
// One folder reached by two paths (a link here; a bind mount or a second
// spelling alike) is one lock: locked twice, the run would wait for itself.
TEST(FolderLocks, OneFolderIsOneLockHoweverItIsReached) {
  testutil::TempDir dir;
  testutil::makedirs(dir.at("lists"));
  ASSERT_EQ(symlink(dir.at("lists").c_str(), dir.at("other").c_str()), 0);
  host::HostFs fs;
  testutil::CapturingConsole console;
  FolderLocks locks(fs, console);
  EXPECT_FALSE(locks.take({{dir.at("lists"), "FILES.TXT"}, {dir.at("other"), "NEW.TXT"}}, seconds(0)))
      << console.text();
  EXPECT_EQ(console.text(), "");
}

// A lock needs reading only, and the board's group can read it whatever
// the umask of the run that made it: a second sysop's runs take turns with
// the first's instead of failing on the lock file.
TEST(FolderLocks, TheLockFileIsReadByTheGroupAndOpenedForReading) {
  testutil::TempDir dir;
  host::HostFs fs;
  std::string lockfile = dir.at(".velkaro-lock");
  mode_t umask = ::umask(077);
  host::LockAttempt first = fs.lock(lockfile, std::chrono::milliseconds(0));
  ::umask(umask);
  ASSERT_TRUE(first.lock);
  first.lock.reset();
  struct stat st;
  ASSERT_EQ(stat(lockfile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  ASSERT_EQ(chmod(lockfile.c_str(), 0444), 0);
  EXPECT_TRUE(fs.lock(lockfile, std::chrono::milliseconds(0)).lock);
}
#endif

}  // namespace
}  // namespace driver
