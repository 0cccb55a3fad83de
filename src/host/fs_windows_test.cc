// The Windows side of the host seam: UTF-16 names, drive letters, files that
// other programs hold open.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <thread>

#include "dos/dospath.h"
#include "host/fs.h"
#include "host/winapi.h"
#include "listing/loadfiles.h"
#include "tests/testutil.h"

namespace host {
namespace {

// Another program's handle on a file, sharing what `share` lets others do.
class Held {
 public:
  Held(const std::string& path, DWORD share)
      : handle_(CreateFileW(widen(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
  ~Held() { CloseHandle(handle_); }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

std::optional<std::vector<DirEntry>> listall(HostFs& fs, const std::string& dir) {
  auto listed = fs.listfiles(dir, SIZE_MAX, [](std::string_view) { return true; });
  if (!listed) return std::nullopt;
  return std::move(listed->files);
}

std::vector<std::string> names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const DirEntry& entry : entries) out.push_back(entry.name);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WindowsFs, NamesComeInCodePage437AndTheRestIsLeftOut) {
  testutil::TempDir dir;
  // Made through the wide API with names that code page 437 has (a umlaut,
  // a shade) and one it hasn't (the euro sign).
  for (const wchar_t* name : {L"K\u00E4SE.ZIP", L"\u2591.TXT", L"\u20AC.ZIP", L"PLAIN.ZIP"})
    std::ofstream(std::filesystem::path(widen(dir.path())) / name).put('x');
  HostFs fs;
  auto listed = fs.listfiles(dir.path(), SIZE_MAX, [](std::string_view) { return true; });
  ASSERT_TRUE(listed);
  EXPECT_EQ(names(listed->files), (std::vector<std::string>{"K\x84SE.ZIP", "PLAIN.ZIP", "\xB0.TXT"}));
  EXPECT_EQ(listed->refused, std::vector<std::string>{"\x7F.ZIP"});
  // The scan leaves the name out beside those with a control byte.
  entries::filetable table;
  host::LocalDays days;
  listing::leftout left = listing::loadfiles(fs, dir.path(), table, days);
  EXPECT_EQ(left.unservable, std::vector<std::string>{"\x7F.ZIP"});
  EXPECT_EQ(table.size(), 3u);
  // A name in code page 437 opens the file it names.
  EXPECT_EQ(fs.kind(dir.at("K\x84SE.ZIP")), FileKind::regular);
}

TEST(WindowsFs, HiddenAndSystemFilesAreNotListed) {
  testutil::TempDir dir;
  for (const char* name : {"SHOWN.ZIP", "HIDDEN.ZIP", "SYSTEM.ZIP", ".dot"}) testutil::writefile(dir.at(name), "");
  testutil::makedirs(dir.at("FOLDER"));
  SetFileAttributesW(widen(dir.at("HIDDEN.ZIP")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(widen(dir.at("SYSTEM.ZIP")).c_str(), FILE_ATTRIBUTE_SYSTEM);
  HostFs fs;
  auto listed = listall(fs, dir.path());
  ASSERT_TRUE(listed);
  EXPECT_EQ(names(*listed), std::vector<std::string>{"SHOWN.ZIP"});
}

TEST(WindowsFs, SizesAndDatesAsTheSystemHasThem) {
  host::LocalDays days;
  testutil::TempDir dir;
  testutil::writefile(dir.at("A.ZIP"), "12345");
  testutil::settime(dir.at("A.ZIP"), testutil::localnoon(1994, 5, 12));
  HostFs fs;
  auto listed = listall(fs, dir.path());
  ASSERT_TRUE(listed && listed->size() == 1);
  EXPECT_EQ((*listed)[0].size, 5);
  EXPECT_EQ(listing::packdate(days, (*listed)[0].mtime), (14 << 9) | (5 << 5) | 12);
  // Beyond what the system converts, dates are clamped as elsewhere.
  EXPECT_EQ(listing::packdate(days, testutil::localnoon(2150, 6, 1)), (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(listing::packdate(days, std::time_t{40000000000}), (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(listing::packdate(days, std::time_t{-100}), (0 << 9) | (1 << 5) | 1);
}

TEST(WindowsFs, AListHeldOpenIsReplacedOnceItIsFreeOrNotAtAll) {
  testutil::TempDir dir;
  testutil::writefile(dir.at("NEW.TXT"), "old");
  testutil::writefile(dir.at("NEW.TXT.velkaro-new"), "new");
  HostFs fs(std::chrono::milliseconds(200));
  {
    // A caller downloading the list.
    Held download(dir.at("NEW.TXT"), FILE_SHARE_READ);
    ASSERT_TRUE(download.ok());
    Status status = fs.rename(dir.at("NEW.TXT.velkaro-new"), dir.at("NEW.TXT"));
    EXPECT_FALSE(status.ok);
    EXPECT_TRUE(status.busy);
    EXPECT_NE(status.error.find("von einem anderen Programm belegt"), std::string::npos) << status.error;
    EXPECT_EQ(testutil::readfile(dir.at("NEW.TXT")), "old");
  }
  // Let go while the rename waits, or before it tries: either way it
  // replaces the list.
  auto download = std::make_unique<Held>(dir.at("NEW.TXT"), FILE_SHARE_READ);
  HostFs patient(std::chrono::minutes(1));
  std::thread release([&] { download.reset(); });
  EXPECT_TRUE(patient.rename(dir.at("NEW.TXT.velkaro-new"), dir.at("NEW.TXT")).ok);
  release.join();
  EXPECT_EQ(testutil::readfile(dir.at("NEW.TXT")), "new");
}

TEST(WindowsFs, LocksExcludeEachOtherAndNamesOfOneFolderResolveAlike) {
  testutil::TempDir dir;
  HostFs fs;
  testutil::makedirs(dir.at("Lists"));
  // Spelt in two ways, one folder has one lock.
  std::string one = fs.resolve(dir.at("Lists")), other = fs.resolve(dir.at("LISTS"));
  EXPECT_EQ(one, other);
  LockAttempt first = fs.lock(one + "/.velkaro-lock", std::chrono::milliseconds(0));
  ASSERT_TRUE(first.lock);
  LockAttempt second = fs.lock(other + "/.velkaro-lock", std::chrono::milliseconds(0));
  EXPECT_TRUE(second.busy);
  EXPECT_FALSE(second.lock);
  first.lock.reset();
  EXPECT_TRUE(fs.lock(other + "/.velkaro-lock", std::chrono::milliseconds(0)).lock);
}

TEST(WindowsPaths, DrivesAreTheHostsOwnUnlessAKeyMapsThem) {
  EXPECT_EQ(folderof("C:/LISTS/FILES.TXT"), "C:/LISTS");
  EXPECT_EQ(folderof("C:/FILES.TXT"), "C:/");
  testutil::TempDir dir;
  testutil::writefile(dir.at("mapped/BBS/FILES.BBS"), "");
  HostFs fs;
  std::string missing;
  dos::DosPaths paths(
      fs, [&](char drive) -> std::optional<std::string> {
        if (drive == 'M') return dir.at("mapped");
        return std::nullopt;
      },
      [&](char drive) { missing += drive; });
  EXPECT_EQ(paths.tohost("M:\\BBS\\FILES.BBS"), dir.at("mapped/BBS/FILES.BBS"));
  EXPECT_EQ(paths.tohost("C:\\BBS\\FILES\\"), "C:/BBS/FILES/");
  EXPECT_EQ(paths.tohost("c:\\Bbs"), "C:/Bbs");
  EXPECT_EQ(missing, "");
}

}  // namespace
}  // namespace host
