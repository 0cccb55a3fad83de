// The in-memory file system held to the POSIX host's answers.
#include "tests/memfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/testutil.h"

namespace testutil {
namespace {

// What the file system says to one series of calls below `root`, with
// `root` itself written as "~": the same on the disk and in memory.
class Said {
 public:
  Said(host::Fs& fs, std::string root) : fs_(fs), root_(std::move(root)) {}
  std::string at(const std::string& name) const { return root_ + "/" + name; }
  void operator()(const std::string& what, const host::Status& status) {
#ifdef _WIN32
    // Windows gives its own reasons.
    add(what, status.ok ? "ok" : "failed");
#else
    add(what, status.ok ? "ok" : status.error);
#endif
  }
  // Copies `result` with each occurrence of the root turned into "~", so that answers given under
  // different roots can be compared. With the root "/board", "/board/a/f.txt" matches at 0, adds
  // "~", goes on from 6 and ends as "~/a/f.txt". The root must not be empty: an empty match would
  // never move `from` forward.
  void add(const std::string& what, const std::string& result) {
    std::string shown = what + ": ";
    size_t from = 0;
    for (size_t at; (at = result.find(root_, from)) != std::string::npos; from = at + root_.size())
      shown.append(result, from, at - from).append("~");
    lines_.push_back(shown.append(result, from));
  }
  // Records the size before anything is appended, so a reopening with `keep` shows the bytes
  // already there: 5 after "hello". The last line holds the first failure of opening, appending or
  // closing, since each step runs only when the one before it succeeded.
  void write(const std::string& name, std::string_view bytes, host::OpenMode mode = host::OpenMode::create) {
    host::Status status;
    auto file = fs_.openwrite(at(name), mode, &status);
    if (file) {
      add("size of " + name, std::to_string(file->size()));
      status = file->append(bytes);
      if (status.ok) status = file->close();
    }
    (*this)("write " + name, status);
  }
  void read(const std::string& name) {
    host::Status status;
    std::optional<std::string> bytes = host::readall(fs_, at(name), &status);
    bytes ? add("read " + name, *bytes) : (*this)("read " + name, status);
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  host::Fs& fs_;
  std::string root_;
  std::vector<std::string> lines_;
};

// Runs one fixed series of calls and returns the answers in order, asserting nothing itself. The
// steps build on what earlier ones left in the folder, so moving or dropping one changes later
// answers.
std::vector<std::string> exercise(host::Fs& fs, const std::string& root) {
  Said said(fs, root);
  auto kind = [&](const std::string& name) {
    said.add("kind of " + name, std::to_string(static_cast<int>(fs.kind(said.at(name)))));
  };
  said("makefolders", fs.makefolders(said.at("a/b")));
  said("makefolders again", fs.makefolders(said.at("a/b")));
  said.write("a/f.txt", "hello");
  said.write("a/f.txt", " world", host::OpenMode::keep);
  said.read("a/f.txt");
  said.read("a");
  said.read("a/missing");
  said.write("missing/f.txt", "x");
  // a/f.txt is already there and a/g.txt is not, so a taken and a free name are both tried. The
  // empty a/g.txt is needed by the link and the rename below.
  for (const char* name : {"a/f.txt", "a/g.txt"}) {
    host::Status status;
    auto file = fs.createnew(said.at(name), &status);
    said(std::string("createnew ") + name, file ? file->close() : status);
  }
  said.write(".hidden", "");
  said.write("a/.hidden", "");
  said("link", fs.link(said.at("a/f.txt"), said.at("a/h.txt")));
  said("link over a name", fs.link(said.at("a/f.txt"), said.at("a/g.txt")));
  said.add("linked names are one file", fs.identity(said.at("a/f.txt")) == fs.identity(said.at("a/h.txt")) ? "yes" : "no");
  // From here a/f.txt leads to the empty file that was a/g.txt, while a/h.txt keeps the file with
  // the written bytes. Hence the two identities, compared for equality above, are now expected to
  // differ, and a/g.txt serves as the missing source of the next rename.
  said("rename over a file", fs.rename(said.at("a/g.txt"), said.at("a/f.txt")));
  said.add("a renamed name is another file", fs.identity(said.at("a/f.txt")) != fs.identity(said.at("a/h.txt")) ? "yes" : "no");
  said.read("a/h.txt");
  said("rename of a missing file", fs.rename(said.at("a/g.txt"), said.at("a/i.txt")));
  said("rename onto a folder", fs.rename(said.at("a/f.txt"), said.at("a/b")));
  for (const char* name : {"a/f.txt", "a/b", "a/nothing"}) kind(name);
  said("remove a folder", fs.remove(said.at("a/b")));
  said("remove a missing file", fs.remove(said.at("a/nothing")));
  std::vector<std::string> names = fs.listnames(said.at("a"));
  // A host may give the names in any order, so they are sorted before they are recorded.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) said.add("in a", name);
  host::FileFilter take = [](std::string_view name) { return name != "h.txt"; };
  std::optional<host::FileList> list = fs.listfiles(said.at("a"), 0, take);
  said.add("listed", list ? std::to_string(list->files.size()) + " kept, " + std::to_string(list->beyond) + " beyond" : "none");
  list = fs.listfiles(said.at("a"), 5, take);
  // Entries are recorded as they come, unlike the names above, so the order that listfiles gives
  // is compared too.
  for (const host::DirEntry& entry : list->files) said.add("listed", entry.name + " " + std::to_string(entry.size));
  for (const std::string& name : list->refused) said.add("refused", name);
  said.add("listing a file", fs.listfiles(said.at("a/f.txt"), 5, take) ? "listed" : "none");
  said("canwrite a file", fs.canwrite(said.at("a/f.txt")));
  said("canwrite a new name", fs.canwrite(said.at("a/new.txt")));
  said("canwrite in no folder", fs.canwrite(said.at("none/new.txt")));
  said("makefolders through a file", fs.makefolders(said.at("a/f.txt/c")));
  said("syncdir", fs.syncdir(said.at("a")));
  said("syncdir of nothing", fs.syncdir(said.at("none")));
  std::string failed;
  said("syncfiles", fs.syncfiles({said.at("a/f.txt"), said.at("a/h.txt")}, failed));
  said("syncfiles with one missing", fs.syncfiles({said.at("a/f.txt"), said.at("a/gone.txt")}, failed));
  said.add("failed", failed);
  // Locked after the listings, so that a/.lock appears in none of them. `attempt` stays in scope
  // to the end, so the kind below is asked while the lock is still held.
  host::LockAttempt attempt = fs.lock(said.at("a/.lock"), std::chrono::milliseconds(0));
  said("lock", attempt.status);
  said.add("locked", attempt.lock ? "yes" : "no");
  kind("a/.lock");
  said.add("owned", fs.isownedfile(said.at("a/f.txt")) && !fs.isownedfile(said.at("a/b")) ? "yes" : "no");
  host::Status status;
  said.add("opened as owned", fs.openowned(said.at("a/f.txt"), &status) ? "yes" : "no");
  // The condition is evaluated first and fills `status`, so a refusal is recorded with the reason
  // of this very call.
  said("a folder opened as owned", fs.openowned(said.at("a/b"), &status) ? host::Status{} : status);
  said.add("resolved", fs.resolve(said.at("a/b/../f.txt")));
  said("removefolder of a full one", fs.removefolder(said.at("a")));
  said("removefolder", fs.removefolder(said.at("a/b")));
  kind("a/b");
  return said.lines();
}

TEST(MemFs, AnswersAsTheDiskDoes) {
  TempDir dir;
  host::HostFs disk;
  MemFs memory("/board");
  // The disk's answers name the temporary folder as the system spells it.
  std::vector<std::string> ondisk = exercise(disk, disk.resolve(dir.path()));
  EXPECT_EQ(exercise(memory, "/board"), ondisk);
  // Two lists cut short in the same way would also be equal; the length shows that the series
  // really ran.
  EXPECT_GT(ondisk.size(), 50u);
}

}  // namespace
}  // namespace testutil
