// Folders held open on POSIX: what another user does to their paths after
// they were opened doesn't redirect a call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/heldfolders.h"
#include "tests/testutil.h"

namespace host {
namespace {

// Two folders side by side, of which only "lists" is held; "victim" has a file that must keep its
// text whatever is done through `held_`.
class HeldFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    testutil::makedirs(dir_.at("lists"));
    testutil::makedirs(dir_.at("victim"));
    testutil::writefile(dir_.at("victim/secret"), "the victim's");
    ASSERT_TRUE(held_.hold(dir_.at("lists")).ok);
  }
  std::string at(const std::string& name) { return dir_.at(name); }
  // The held folder renamed and a link to the victim's put in its place.
  void swapforlink() {
    // The rename leaves the open folder intact under its new name, while the path `held_` knows it
    // by now leads to "victim".
    std::filesystem::rename(at("lists"), at("lists.moved"));
    ASSERT_EQ(symlink(at("victim").c_str(), at("lists").c_str()), 0);
  }

  // The order matters: `held_` refers to `fs_`, and members are destroyed in reverse, so the held
  // folders are let go before `fs_` and `dir_`.
  testutil::TempDir dir_;
  HostFs fs_;
  HeldFolders held_{fs_};
};

// The file is staged before the swap and renamed after it, so both names have to be found through
// the handle.
TEST_F(HeldFolder, AFolderSwappedForALinkStillGetsEveryCall) {
  auto staged = held_.createnew(at("lists/.NEW.TXT.tag.velkaro-new"), nullptr);
  ASSERT_TRUE(staged);
  ASSERT_TRUE(staged->append("the list").ok);
  ASSERT_TRUE(staged->close().ok);
  swapforlink();
  // The new name is that of the victim's file, so a rename that followed the path would replace
  // it.
  ASSERT_TRUE(held_.rename(at("lists/.NEW.TXT.tag.velkaro-new"), at("lists/secret")).ok);
  ASSERT_TRUE(held_.syncdir(at("lists")).ok);
  EXPECT_EQ(testutil::readfile(at("victim/secret")), "the victim's");
  EXPECT_EQ(testutil::readfile(at("lists.moved/secret")), "the list");
  // The lock file is first made after the swap, so the place where it turns up shows which folder
  // was reached.
  auto lock = held_.lock(at("lists/.velkaro-lock"), std::chrono::milliseconds(0));
  ASSERT_TRUE(lock.lock) << lock.status.error;
  EXPECT_TRUE(std::filesystem::exists(at("lists.moved/.velkaro-lock")));
  EXPECT_FALSE(std::filesystem::exists(at("victim/.velkaro-lock")));
  // Both folders have a "secret" by now; the count of 1 is for the one in "lists.moved".
  EXPECT_EQ(held_.removeowned({at("lists/secret")}), 1u);
  EXPECT_EQ(testutil::readfile(at("victim/secret")), "the victim's");
}

TEST_F(HeldFolder, ALinkAtANameIsNeverOpened) {
  ASSERT_EQ(symlink(at("victim/secret").c_str(), at("lists/FILES.TXT").c_str()), 0);
  host::Status status;
  EXPECT_FALSE(held_.openwrite(at("lists/FILES.TXT"), OpenMode::keep, &status));
  EXPECT_EQ(status.error, "a symbolic link");
  EXPECT_FALSE(held_.openread(at("lists/FILES.TXT"), &status));
  EXPECT_FALSE(held_.createnew(at("lists/FILES.TXT"), &status));
  EXPECT_FALSE(held_.canwrite(at("lists/FILES.TXT")).ok);
  EXPECT_FALSE(held_.isownedfile(at("lists/FILES.TXT")));
  EXPECT_EQ(testutil::readfile(at("victim/secret")), "the victim's");
  // Outside the folders held, a path is the file system's as it is.
  EXPECT_TRUE(held_.openread(at("victim/secret"), &status));
}

// `named` looks at the file system afresh: the same lock object answers differently once its
// file's name is gone.
TEST_F(HeldFolder, ALockWhoseFileIsRemovedNoLongerHolds) {
  auto lock = held_.lock(at("lists/.velkaro-lock"), std::chrono::milliseconds(0));
  ASSERT_TRUE(lock.lock);
  EXPECT_TRUE(lock.lock->named());
  std::filesystem::remove(at("lists/.velkaro-lock"));
  EXPECT_FALSE(lock.lock->named());
}

// Here the link is a folder in the middle of the path, not its last name.
TEST(HeldFolders, AFolderIsNotOpenedThroughALinkOnTheWay) {
  testutil::TempDir dir;
  testutil::makedirs(dir.at("real/lists"));
  ASSERT_EQ(symlink(dir.at("real").c_str(), dir.at("planted").c_str()), 0);
  HostFs fs;
  HeldFolders held(fs);
  host::Status status = held.hold(dir.at("planted/lists"));
  EXPECT_FALSE(status.ok);
  EXPECT_EQ(status.error, "a symbolic link on the way");
  EXPECT_FALSE(held.holds(dir.at("planted/lists")));
  // The same folder by its real path can be held, so it was the link that was refused above.
  EXPECT_TRUE(held.hold(dir.at("real/lists")).ok);
  // The system's error number comes through `hold` unchanged.
  EXPECT_EQ(held.hold(dir.at("missing")).code, ENOENT);
}

}  // namespace
}  // namespace host
