/*
 * Builds file operations out of the simpler calls of Fs and WritableFile, next to two path
 * splitters and the bounded gathering of a directory's files. Fs::openfolder checks the path once
 * and hands out a PathFolder, which joins its stored path with a name and passes the call back to
 * the same Fs. Failures travel as Status values or through an optional out pointer, and where
 * steps follow one another the first failure is the one reported.
 */
#include "host/fs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "host/readpieces.h"
#include "host/runnames.h"

namespace host {

std::string nameof(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The slash is kept only where it is the root itself: "a/b" gives "a", "/a" gives "/", and with
// drive letters "C:/x" gives "C:/", since a bare "C:" would mean the drive's current folder. A
// path without a slash gives ".".
std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t root = kDriveLetters && path.size() > 2 && path[1] == ':' ? 2 : 0;
  return slash == root ? path.substr(0, root + 1) : path.substr(0, slash);
}

// Keeps the `keep_` smallest names whatever order they come in. With room for two, C, A, B first
// keeps C and A; B then makes `beyond` 1 and takes the place of C. The kept files are left in
// arrival or heap order, not sorted.
void FileGatherer::offer(DirEntry file) {
  if (file.unspellable || !take_(file.name)) {
    list_.refused.push_back(std::move(file.name));
    return;
  }
  constexpr auto byname = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
  std::vector<DirEntry>& kept = list_.files;
  if (kept.size() < keep_) {
    kept.push_back(std::move(file));
    return;
  }
  ++list_.beyond;
  // With `keep_` at 0 nothing is ever kept, and front() below needs an element.
  if (kept.empty()) return;
  // Most directories have no more files than are kept: the heap is made
  // only for one that has.
  if (!heaped_) std::make_heap(kept.begin(), kept.end(), byname);
  // From here on `kept` must stay a heap between calls, with its largest name in front.
  heaped_ = true;
  if (!(file.name < kept.front().name)) return;
  // pop_heap moves the largest name to the back, where the new file overwrites it; push_heap then
  // restores the heap.
  std::pop_heap(kept.begin(), kept.end(), byname);
  kept.back() = std::move(file);
  std::push_heap(kept.begin(), kept.end(), byname);
}

// Closes the file even when `done` has failed already, and then the earlier failure hides that of
// the close.
Status closeafter(WritableFile& file, Status done) {
  Status closed = file.close();
  return done.ok ? closed : done;
}

Status syncandclose(WritableFile& file, Status done) {
  if (done.ok) done = file.sync();
  return closeafter(file, std::move(done));
}

// A read that fails midway gives nullopt, never the part read so far.
std::optional<std::string> readall(Fs& fs, const std::string& path, Status* status) {
  auto file = fs.openread(path, status);
  if (!file) return std::nullopt;
  std::string data;
  Status read = readpieces(*file, [&](std::string_view piece) {
    data.append(piece);
    return true;
  });
  if (read.ok) return data;
  if (status) *status = std::move(read);
  return std::nullopt;
}

std::string Fs::uniquetag() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  // The range includes both ends: sizeof counts the 36 characters and the NUL, 37, so the last
  // index is 35.
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string tag(kRunTagLength, ' ');
  for (char& letter : tag) letter = kLetters[pick(random)];
  return tag;
}

// `willcreate` hears each name before the file can exist, including names whose creation then
// fails. `path` is left at the last name tried, also on failure.
std::unique_ptr<WritableFile> createunique(Fs& fs, const std::string& prefix, const std::string& suffix,
                                           const std::function<void(const std::string&)>& willcreate,
                                           std::string& path, Status* status) {
  // A name that is taken was taken by chance or planted: another tag. Any
  // other failure fails every try alike, and the last one is reported.
  constexpr int kTries = 4;
  std::unique_ptr<WritableFile> file;
  for (int tried = 0; !file && tried < kTries; ++tried) {
    path = prefix + fs.uniquetag() + suffix;
    willcreate(path);
    file = fs.createnew(path, status);
  }
  return file;
}

// Stops at the first file that fails; `failed` is written only then.
Status Fs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  for (const std::string& path : paths) {
    Status status;
    auto file = openwrite(path, OpenMode::keep, &status);
    if (file) status = syncandclose(*file);
    if (!status.ok) {
      failed = path;
      return status;
    }
  }
  return {};
}

LockAttempt Fs::trylock(const std::string&) {
  LockAttempt attempt;
  attempt.lock = std::make_unique<FileLock>();
  return attempt;
}

size_t Fs::removeowned(const std::vector<std::string>& paths) {
  size_t removed = 0;
  // A file counts only when it is owned and its removal succeeded; remove() isn't called for the
  // others.
  for (const std::string& path : paths) removed += isownedfile(path) && remove(path).ok;
  return removed;
}

namespace {

// A folder reached by its path at every call: what a file system without
// handles holds.
class PathFolder : public Folder {
 public:
  PathFolder(Fs& fs, std::string path) : fs_(fs), path_(std::move(path)) {}
  std::unique_ptr<SequentialFile> openread(const std::string& name, Status* status) override {
    return fs_.openread(at(name), status);
  }
  std::unique_ptr<WritableFile> openwrite(const std::string& name, OpenMode mode, Status* status) override {
    return fs_.openwrite(at(name), mode, status);
  }
  std::unique_ptr<WritableFile> createnew(const std::string& name, Status* status) override {
    return fs_.createnew(at(name), status);
  }
  std::unique_ptr<SequentialFile> openowned(const std::string& name, Status* status) override {
    return fs_.openowned(at(name), status);
  }
  bool isownedfile(const std::string& name) override { return fs_.isownedfile(at(name)); }
  FileKind kind(const std::string& name) override { return fs_.kind(at(name)); }
  std::optional<fileid> identity(const std::string& name) override { return fs_.identity(at(name)); }
  std::optional<fileid> identity() override { return fs_.identity(path_); }
  std::vector<std::string> listnames() override { return fs_.listnames(path_); }
  Status rename(const std::string& from, const std::string& to) override { return fs_.rename(at(from), at(to)); }
  Status remove(const std::string& name) override { return fs_.remove(at(name)); }
  Status link(const std::string& existing, const std::string& name) override {
    return fs_.link(at(existing), at(name));
  }
  Status canwrite(const std::string& name) override { return fs_.canwrite(at(name)); }
  LockAttempt lock(const std::string& name, std::chrono::milliseconds wait) override {
    return fs_.lock(at(name), wait);
  }
  LockAttempt trylock(const std::string& name) override { return fs_.trylock(at(name)); }
  Status sync() override { return fs_.syncdir(path_); }
  Status syncfiles(const std::vector<std::string>& names, std::string& failed) override {
    Status status = fs_.syncfiles(paths(names), failed);
    // The file system reports a whole path, while callers of a folder deal in names within it.
    failed = nameof(failed);
    return status;
  }
  size_t removeowned(const std::vector<std::string>& names) override { return fs_.removeowned(paths(names)); }

 private:
  // A path that ends in a slash gets no second one: "/" and "a" give "/a".
  std::string at(const std::string& name) const { return path_.ends_with('/') ? path_ + name : path_ + "/" + name; }
  std::vector<std::string> paths(const std::vector<std::string>& names) const {
    std::vector<std::string> all;
    all.reserve(names.size());
    for (const std::string& name : names) all.push_back(at(name));
    return all;
  }

  // Held by reference, so the file system must outlive the folder.
  Fs& fs_;
  std::string path_;
};

}  // namespace

std::unique_ptr<Folder> Fs::openfolder(const std::string& path, Status* status) {
  FileKind found = kind(path);
  if (found != FileKind::directory) {
    // Whatever exists but is no directory is reported as ENOTDIR.
    if (status) *status = Status::fromerrno(found == FileKind::missing ? ENOENT : ENOTDIR);
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<PathFolder>(*this, path);
}

}  // namespace host
