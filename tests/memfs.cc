/*
 * Keeps the tree as a flat map from absolute path to node: a node with a file is a name for that
 * file, one without is a folder. A path from a caller is first turned into such a key by
 * absolute(), then looked up with find() or regular(); calls that create something check the
 * folder above with parentok() or make it with makefolders(). Nodes, readers and writers hold
 * their file through shared pointers, so they work on the same bytes, which last until the last
 * holder goes.
 */
#include "tests/memfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/memoryfile.h"

namespace testutil {

namespace {

// Reads the file's live bytes, not a copy from the time of opening, so a later write or truncation
// shows in the next read.
class MemReader : public host::SequentialFile {
 public:
  explicit MemReader(std::shared_ptr<const std::string> bytes) : bytes_(std::move(bytes)) {}
  host::Status read(char* buf, size_t n, size_t& got) override {
    // The file may have shrunk below at_ since the last read; the inner min then leaves 0 bytes
    // instead of letting the unsigned subtraction wrap. With 10 bytes, at_ 8 and n 4, got is 2.
    got = std::min(n, bytes_->size() - std::min(at_, bytes_->size()));
    if (got == 0) return {};
    std::memcpy(buf, bytes_->data() + at_, got);
    at_ += got;
    return {};
  }
  std::unique_ptr<host::SequentialFile> again(host::Status* status) override {
    if (status) *status = {};
    return std::make_unique<MemReader>(bytes_);
  }

 private:
  std::shared_ptr<const std::string> bytes_;
  size_t at_ = 0;
};

// Writes into the file it keeps alive, as an open file outlives its name.
class MemWriter : public host::MemoryFile {
 public:
  // The base is initialized before bytes_, so bytes.get() is taken before the move empties the
  // parameter.
  explicit MemWriter(std::shared_ptr<std::string> bytes) : MemoryFile(bytes.get()), bytes_(std::move(bytes)) {}
  std::unique_ptr<host::SequentialFile> readback(host::Status* status) override {
    if (status) *status = {};
    return std::make_unique<MemReader>(bytes_);
  }

 private:
  std::shared_ptr<std::string> bytes_;
};

// "/a/f" gives "/a" and "/f" gives "/"; the root is its own parent.
std::string folderpart(const std::string& abs) {
  size_t slash = abs.rfind('/');
  return slash == 0 ? "/" : abs.substr(0, slash);
}

// The closing slash keeps "/ab" from counting as below "/a"; the root has one already.
std::string below(const std::string& folder) { return folder == "/" ? folder : folder + "/"; }

}  // namespace

MemFs::MemFs(const std::string& cwd) : cwd_("/") {
  // makefolders() climbs until it finds a name that exists, so the root must be there before
  // makedirs() runs.
  nodes_["/"] = node{nullptr, nextid_++};
  // cwd_ is still "/" while absolute() works here, so a relative cwd counts from the root.
  cwd_ = absolute(cwd);
  makedirs(cwd_);
}

// With cwd_ "/board/here", "x/../f.txt" collects board, here and x, drops x at ".." and ends as
// "/board/here/f.txt". The parts are views into cwd_ and path, so neither may change before abs is
// built.
std::string MemFs::absolute(const std::string& path) const {
  std::vector<std::string_view> parts;
  auto take = [&parts](std::string_view whole) {
    while (!whole.empty()) {
      size_t slash = whole.find('/');
      std::string_view part = whole.substr(0, slash);
      if (part == "..") {
        // A ".." at the root has nothing to drop: "/../a" is "/a".
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      if (slash == std::string_view::npos) break;
      whole.remove_prefix(slash + 1);
    }
  };
  if (!path.starts_with('/')) take(cwd_);
  take(path);
  std::string abs;
  for (std::string_view part : parts) abs.append("/").append(part);
  return abs.empty() ? "/" : abs;
}

const MemFs::node* MemFs::find(const std::string& abs) const {
  auto it = nodes_.find(abs);
  return it == nodes_.end() ? nullptr : &it->second;
}

// Null stands for a missing name and for a folder alike; callers that report the two differently
// use find().
std::shared_ptr<MemFs::file> MemFs::regular(const std::string& abs) const {
  const node* found = find(abs);
  return found ? found->data : nullptr;
}

host::Status MemFs::parentok(const std::string& abs) const {
  const node* parent = find(folderpart(abs));
  if (!parent) return host::Status::fromerrno(ENOENT);
  if (parent->data) return host::Status::fromerrno(ENOTDIR);
  return {};
}

std::shared_ptr<MemFs::file> MemFs::create(const std::string& abs) {
  auto made = std::make_shared<file>();
  made->mtime = now_;
  made->id = nextid_++;
  nodes_[abs] = node{made, made->id};
  return made;
}

// The pointers lead into nodes_ and hold until their entry is erased.
std::vector<std::pair<std::string, const MemFs::node*>> MemFs::children(const std::string& abs) const {
  std::vector<std::pair<std::string, const node*>> found;
  std::string prefix = below(abs);
  // The keys are sorted, so those with the prefix stand together and the loop can stop at the
  // first without it.
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it) {
    std::string name = it->first.substr(prefix.size());
    // For "/a", the key "/a/b" gives "b" and is kept, while "/a/b/c" gives "b/c" and is left out.
    // An empty name is the root itself, whose key equals its prefix.
    if (!name.empty() && name.find('/') == std::string::npos) found.emplace_back(std::move(name), &it->second);
  }
  return found;
}

void MemFs::writefile(const std::string& path, std::string_view bytes, std::time_t mtime) {
  std::string abs = absolute(path);
  makedirs(folderpart(abs));
  std::shared_ptr<file> target = regular(abs);
  if (!target) target = create(abs);
  target->bytes.assign(bytes);
  target->mtime = mtime;
}

std::string MemFs::readfile(const std::string& path) const {
  std::shared_ptr<file> found = regular(absolute(path));
  if (!found) throw std::runtime_error("no file " + path);
  return found->bytes;
}

void MemFs::makedirs(const std::string& path) {
  if (!makefolders(path).ok) throw std::runtime_error("can't make the folder " + path);
}

void MemFs::settime(const std::string& path, std::time_t mtime) {
  std::shared_ptr<file> found = regular(absolute(path));
  if (!found) throw std::runtime_error("no file " + path);
  found->mtime = mtime;
}

void MemFs::giveaway(const std::string& path) {
  std::shared_ptr<file> found = regular(absolute(path));
  if (!found) throw std::runtime_error("no file " + path);
  // The mark is on the file, so its other hard links become foreign too. openowned() and
  // isownedfile() heed it; openread() does not.
  found->foreign = true;
}

std::map<std::string, std::string> MemFs::files(const std::string& folder) const {
  std::map<std::string, std::string> found;
  std::string prefix = below(absolute(folder));
  for (auto it = nodes_.lower_bound(prefix); it != nodes_.end() && it->first.starts_with(prefix); ++it)
    if (it->second.data) found[it->first.substr(prefix.size())] = it->second.data->bytes;
  return found;
}

std::unique_ptr<host::SequentialFile> MemFs::openread(const std::string& path, host::Status* status) {
  const node* found = find(absolute(path));
  host::Status result = !found ? host::Status::fromerrno(ENOENT)
                        : !found->data ? host::Status::fromerrno(EISDIR)
                                       : host::Status{};
  if (status) *status = result;
  if (!result.ok) return nullptr;
  // The pointer aims at the bytes but shares ownership of the whole file, so the reader works on
  // after the name is removed.
  return std::make_unique<MemReader>(std::shared_ptr<const std::string>(found->data, &found->data->bytes));
}

std::unique_ptr<host::WritableFile> MemFs::openwrite(const std::string& path, host::OpenMode mode,
                                                     host::Status* status) {
  std::string abs = absolute(path);
  const node* found = find(abs);
  host::Status result = found && !found->data ? host::Status::fromerrno(EISDIR)
                        : found               ? host::Status{}
                                              : parentok(abs);
  if (status) *status = result;
  if (!result.ok) return nullptr;
  std::shared_ptr<file> target = found ? found->data : create(abs);
  // Clearing in place empties the file for its other names and open readers too.
  if (mode == host::OpenMode::create) target->bytes.clear();
  // The date is set at opening; the writer gets the bytes alone, so later appends leave it as it
  // is.
  target->mtime = now_;
  return std::make_unique<MemWriter>(std::shared_ptr<std::string>(target, &target->bytes));
}

std::unique_ptr<host::WritableFile> MemFs::createnew(const std::string& path, host::Status* status) {
  std::string abs = absolute(path);
  host::Status result = find(abs) ? host::Status::fromerrno(EEXIST) : parentok(abs);
  if (status) *status = result;
  if (!result.ok) return nullptr;
  std::shared_ptr<file> made = create(abs);
  return std::make_unique<MemWriter>(std::shared_ptr<std::string>(made, &made->bytes));
}

std::unique_ptr<host::SequentialFile> MemFs::openowned(const std::string& path, host::Status* status) {
  const node* found = find(absolute(path));
  host::Status result = !found             ? host::Status::fromerrno(ENOENT)
                        : !found->data       ? host::Status::failure("not a regular file")
                        : found->data->foreign ? host::Status::otheruser("someone")
                                               : host::Status{};
  if (status) *status = result;
  if (!result.ok) return nullptr;
  return std::make_unique<MemReader>(std::shared_ptr<const std::string>(found->data, &found->data->bytes));
}

bool MemFs::isownedfile(const std::string& path) {
  std::shared_ptr<file> found = regular(absolute(path));
  return found && !found->foreign;
}

std::optional<host::FileList> MemFs::listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) {
  std::string abs = absolute(dir);
  // No value means a missing folder or a file; a folder with nothing to list gives an empty list.
  if (kind(abs) != host::FileKind::directory) return std::nullopt;
  host::FileGatherer gatherer(keep, take);
  for (const auto& [name, entry] : children(abs))
    if (entry->data && !name.starts_with('.'))
      gatherer.offer({name, static_cast<int64_t>(entry->data->bytes.size()), entry->data->mtime});
  return std::move(gatherer.list());
}

std::vector<std::string> MemFs::listnames(const std::string& dir) {
  std::vector<std::string> names;
  // Unlike listfiles(), this includes folders and names that start with a dot.
  for (auto& [name, entry] : children(absolute(dir))) names.push_back(std::move(name));
  return names;
}

host::FileKind MemFs::kind(const std::string& path) {
  const node* found = find(absolute(path));
  if (!found) return host::FileKind::missing;
  return found->data ? host::FileKind::regular : host::FileKind::directory;
}

host::Status MemFs::rename(const std::string& from, const std::string& to) {
  std::string source = absolute(from), target = absolute(to);
  const node* moved = find(source);
  if (!moved) return host::Status::fromerrno(ENOENT);
  if (host::Status there = parentok(target); !there.ok) return there;
  // Without this return, the file branch below would store the node under its own name and then
  // erase it.
  if (source == target) return {};
  const node* replaced = find(target);
  if (moved->data) {
    if (replaced && !replaced->data) return host::Status::fromerrno(EISDIR);
    // The copy must come before the erase, as moved points at the entry that goes; inserting into
    // a std::map leaves that pointer valid.
    nodes_[target] = *moved;
    nodes_.erase(source);
    return {};
  }
  if (replaced && replaced->data) return host::Status::fromerrno(ENOTDIR);
  if (replaced && !children(target).empty()) return host::Status::fromerrno(ENOTEMPTY);
  // "/a" can't move to "/a/b", but it can to "/ab", as below() adds the slash.
  if (target.starts_with(below(source))) return host::Status::fromerrno(EINVAL);
  std::map<std::string, node> subtree;
  auto inside = [&](const std::string& abs) { return abs == source || abs.starts_with(below(source)); };
  for (auto it = nodes_.lower_bound(source); it != nodes_.end() && inside(it->first);) {
    subtree[target + it->first.substr(source.size())] = it->second;
    it = nodes_.erase(it);
  }
  // merge() skips keys that nodes_ already has, so the empty folder being replaced must go first
  // or its old node would stay.
  nodes_.erase(target);
  nodes_.merge(subtree);
  return {};
}

host::Status MemFs::remove(const std::string& path) {
  std::string abs = absolute(path);
  const node* found = find(abs);
  if (!found) return host::Status::fromerrno(ENOENT);
  if (!found->data) return host::Status::fromerrno(EISDIR);
  nodes_.erase(abs);
  return {};
}

std::optional<std::pair<uint64_t, uint64_t>> MemFs::identity(const std::string& path) {
  const node* found = find(absolute(path));
  if (!found) return std::nullopt;
  // The first number is the same for every name, so the id alone tells files apart; hard links
  // share their file's id and compare equal.
  return std::make_pair(uint64_t{1}, found->data ? found->data->id : found->id);
}

std::string MemFs::resolve(const std::string& path) {
  std::string abs = absolute(path);
  return find(abs) ? abs : path;
}

host::Status MemFs::link(const std::string& existing, const std::string& name) {
  std::string source = absolute(existing), target = absolute(name);
  const node* found = find(source);
  if (!found) return host::Status::fromerrno(ENOENT);
  if (!found->data) return host::Status::fromerrno(EPERM);
  if (find(target)) return host::Status::fromerrno(EEXIST);
  if (host::Status there = parentok(target); !there.ok) return there;
  // The copied node points at the same file, so a write through either name shows in both.
  nodes_[target] = *found;
  return {};
}

// Comes to the same verdict as openwrite() without creating, clearing or dating anything.
host::Status MemFs::canwrite(const std::string& path) {
  std::string abs = absolute(path);
  const node* found = find(abs);
  if (!found) return parentok(abs);
  return found->data ? host::Status{} : host::Status::fromerrno(EISDIR);
}

host::LockAttempt MemFs::lock(const std::string& path, std::chrono::milliseconds) {
  host::LockAttempt attempt;
  std::string abs = absolute(path);
  const node* found = find(abs);
  if (found && !found->data) {
    attempt.status = host::Status::fromerrno(EINVAL);
    return attempt;
  }
  if (!found) {
    attempt.status = parentok(abs);
    if (!attempt.status.ok) return attempt;
    create(abs);
  }
  attempt.lock = std::make_unique<host::FileLock>();
  return attempt;
}

host::Status MemFs::syncdir(const std::string& dir) {
  const node* found = find(absolute(dir));
  if (!found) return host::Status::fromerrno(ENOENT);
  return found->data ? host::Status::fromerrno(ENOTDIR) : host::Status{};
}

// For "/a/b/c" in an empty tree the calls climb to "/", then make "/a", "/a/b" and "/a/b/c" on the
// way back. A file on the way fails the climb before any folder is made.
host::Status MemFs::makefolders(const std::string& path) {
  std::string abs = absolute(path);
  if (const node* found = find(abs)) return found->data ? host::Status::failure(path + ": not a folder") : host::Status{};
  if (host::Status above = makefolders(folderpart(abs)); !above.ok) return above;
  nodes_[abs] = node{nullptr, nextid_++};
  return {};
}

host::Status MemFs::removefolder(const std::string& path) {
  std::string abs = absolute(path);
  const node* found = find(abs);
  if (!found) return host::Status::fromerrno(ENOENT);
  if (found->data) return host::Status::fromerrno(ENOTDIR);
  // Tested before emptiness, as an empty root would pass that test, and makefolders() would then
  // climb without end.
  if (abs == "/") return host::Status::fromerrno(EBUSY);
  if (!children(abs).empty()) return host::Status::fromerrno(ENOTEMPTY);
  nodes_.erase(abs);
  return {};
}

// Stops at the first missing path and puts it in failed as the caller wrote it; failed is left
// untouched on success.
host::Status MemFs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  for (const std::string& path : paths) {
    if (find(absolute(path))) continue;
    failed = path;
    return host::Status::fromerrno(ENOENT);
  }
  return {};
}

host::Threads& MemFs::threads() { return inturns_ ? static_cast<host::Threads&>(*inturns_) : host::systemthreads(); }

}  // namespace testutil
