/*
 * Splits a path into its folder and last name and passes the call to the held `Folder` with just
 * that name, or to the file system underneath with the whole path when the folder isn't held.
 * Calls about a folder itself look up the whole path instead. Both lookups compare the path's
 * text, so a caller has to spell a folder as it did for `hold`, which has to come before the calls
 * it is meant to catch. Batches are first split by folder, then passed on group by group.
 */
#include "host/heldfolders.h"

#include <algorithm>

namespace host {

// When the folder can't be opened nothing is stored: `holds` stays false and the reason is
// returned.
Status HeldFolders::hold(const std::string& path) {
  // Opening the path again could reach another folder by now, so the first handle is kept.
  if (holds(path)) return {};
  Status status;
  std::unique_ptr<Folder> folder = under_.openfolder(path, &status);
  if (folder) held_.emplace(path, std::move(folder));
  return status;
}

// `name` is set only when a folder is found. Only the direct parent counts: with "/out" held,
// "/out/A.TXT" gives the name "A.TXT", while "/out/sub/A.TXT" gives null unless "/out/sub" is held
// too.
Folder* HeldFolders::folderof(const std::string& path, std::string& name) const {
  auto found = held_.find(host::folderof(path));
  if (found == held_.end()) return nullptr;
  name = nameof(path);
  return found->second.get();
}

Folder* HeldFolders::heldat(const std::string& path) const {
  auto found = held_.find(path);
  return found == held_.end() ? nullptr : found->second.get();
}

std::vector<HeldFolders::group> HeldFolders::byfolder(const std::vector<std::string>& paths) const {
  std::vector<group> groups;
  for (const std::string& path : paths) {
    std::string name;
    Folder* folder = folderof(path, name);
    // Paths outside the held folders all have a null `folder`, so they share one group even when
    // their own folders differ. Its `path` is then just the folder of the first of them, and
    // `syncfiles` doesn't use it.
    auto same = std::find_if(groups.begin(), groups.end(), [folder](const group& each) { return each.folder == folder; });
    // `insert` returns the place of the new group, which stays right when the vector had to move
    // its elements.
    if (same == groups.end()) same = groups.insert(groups.end(), {folder, host::folderof(path), {}});
    same->names.push_back(folder ? std::move(name) : path);
  }
  return groups;
}

std::unique_ptr<SequentialFile> HeldFolders::openread(const std::string& path, Status* status) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->openread(name, status) : under_.openread(path, status);
}

std::unique_ptr<WritableFile> HeldFolders::openwrite(const std::string& path, OpenMode mode, Status* status) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->openwrite(name, mode, status) : under_.openwrite(path, mode, status);
}

std::unique_ptr<WritableFile> HeldFolders::createnew(const std::string& path, Status* status) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->createnew(name, status) : under_.createnew(path, status);
}

std::unique_ptr<SequentialFile> HeldFolders::openowned(const std::string& path, Status* status) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->openowned(name, status) : under_.openowned(path, status);
}

bool HeldFolders::isownedfile(const std::string& path) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->isownedfile(name) : under_.isownedfile(path);
}

std::vector<std::string> HeldFolders::listnames(const std::string& dir) {
  Folder* folder = heldat(dir);
  return folder ? folder->listnames() : under_.listnames(dir);
}

FileKind HeldFolders::kind(const std::string& path) {
  // A held folder is a directory whatever its path leads to now, so the path isn't looked at
  // again.
  if (heldat(path)) return FileKind::directory;
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->kind(name) : under_.kind(path);
}

Status HeldFolders::rename(const std::string& from, const std::string& to) {
  std::string fromname, toname;
  Folder* folder = folderof(from, fromname);
  Folder* into = folderof(to, toname);
  // This has to come before the comparison: two folders not held are both null and so compare
  // equal, and the call on `folder` would go through a null pointer.
  if (!folder && !into) return under_.rename(from, to);
  // The run renames only within a folder: its staged files sit beside
  // what they replace.
  if (folder != into) return Status::failure("not renamed across folders: " + from + ", " + to);
  return folder->rename(fromname, toname);
}

Status HeldFolders::remove(const std::string& path) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->remove(name) : under_.remove(path);
}

std::optional<fileid> HeldFolders::identity(const std::string& path) {
  // Asked of the open folder, since its path may name something else by now.
  if (Folder* held = heldat(path)) return held->identity();
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->identity(name) : under_.identity(path);
}

Status HeldFolders::link(const std::string& existing, const std::string& name) {
  std::string existingname, newname;
  Folder* folder = folderof(existing, existingname);
  Folder* into = folderof(name, newname);
  if (!folder && !into) return under_.link(existing, name);
  // Also refuses a link between a held folder and one that isn't, as one pointer is null and the
  // other not.
  if (folder != into) return Status::failure("not linked across folders: " + existing + ", " + name);
  return folder->link(existingname, newname);
}

Status HeldFolders::canwrite(const std::string& path) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->canwrite(name) : under_.canwrite(path);
}

LockAttempt HeldFolders::lock(const std::string& path, std::chrono::milliseconds wait) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->lock(name, wait) : under_.lock(path, wait);
}

LockAttempt HeldFolders::trylock(const std::string& path) {
  std::string name;
  Folder* folder = folderof(path, name);
  return folder ? folder->trylock(name) : under_.trylock(path);
}

Status HeldFolders::syncdir(const std::string& dir) {
  Folder* folder = heldat(dir);
  return folder ? folder->sync() : under_.syncdir(dir);
}

// Stops at the first group that fails: later groups are not flushed, and `failed` names a file of
// that group.
Status HeldFolders::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  for (const group& each : byfolder(paths)) {
    Status status = each.folder ? each.folder->syncfiles(each.names, failed) : under_.syncfiles(each.names, failed);
    if (status.ok) continue;
    // A folder reports the bare name it was given, so its path is put back in front: "/out" and
    // "A.TXT" give "/out/A.TXT", and the root "/" gets no second slash. The file system underneath
    // was given whole paths, so its answer stays as it is.
    if (each.folder) failed = each.path.ends_with('/') ? each.path + failed : each.path + "/" + failed;
    return status;
  }
  return {};
}

// Unlike `syncfiles`, goes through every group and adds up what each one removed.
size_t HeldFolders::removeowned(const std::vector<std::string>& paths) {
  size_t removed = 0;
  for (const group& each : byfolder(paths))
    removed += each.folder ? each.folder->removeowned(each.names) : under_.removeowned(each.names);
  return removed;
}

}  // namespace host
