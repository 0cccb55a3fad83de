// The file system of a run's outputs: the folders it writes in are opened
// once and held (`hold`), and from then on every path in one of them is
// reached through that folder's handle, its last name never followed. What
// another user does to the paths after that (a folder renamed and a link to
// elsewhere put in its place, a link planted at a name) can't redirect a
// call: it still lands in the folder that was checked and locked. Paths
// outside the folders held (a device such as /dev/null) go to the file
// system underneath as they are.
#ifndef VELKARO_HOST_HELDFOLDERS_H_
#define VELKARO_HOST_HELDFOLDERS_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/fs.h"

namespace host {

class HeldFolders : public Fs {
 public:
  explicit HeldFolders(Fs& under) : under_(under) {}

  // Opens the folder `path` (links resolved already) and holds it; a
  // folder held already stays as it is.
  Status hold(const std::string& path);
  // Whether the folder `path` is held.
  bool holds(const std::string& path) const { return held_.contains(path); }

  std::unique_ptr<SequentialFile> openread(const std::string& path, Status* status) override;
  std::unique_ptr<WritableFile> openwrite(const std::string& path, OpenMode mode, Status* status) override;
  std::unique_ptr<WritableFile> createnew(const std::string& path, Status* status) override;
  std::unique_ptr<SequentialFile> openowned(const std::string& path, Status* status) override;
  bool isownedfile(const std::string& path) override;
  std::string uniquetag() override { return under_.uniquetag(); }
  std::optional<FileList> listfiles(const std::string& dir, size_t keep, const FileFilter& take) override {
    return under_.listfiles(dir, keep, take);
  }
  std::vector<std::string> listnames(const std::string& dir) override;
  FileKind kind(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  std::optional<fileid> identity(const std::string& path) override;
  std::string resolve(const std::string& path) override { return under_.resolve(path); }
  std::vector<linkfound> linksalong(const std::string& path) override { return under_.linksalong(path); }
  Status link(const std::string& existing, const std::string& name) override;
  Status canwrite(const std::string& path) override;
  LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override;
  LockAttempt trylock(const std::string& path) override;
  Status syncdir(const std::string& dir) override;
  Status makefolders(const std::string& path) override { return under_.makefolders(path); }
  Status removefolder(const std::string& path) override { return under_.removefolder(path); }
  Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override;
  size_t removeowned(const std::vector<std::string>& paths) override;
  std::unique_ptr<Folder> openfolder(const std::string& path, Status* status) override {
    return under_.openfolder(path, status);
  }
  bool threadsafe() const override { return under_.threadsafe(); }
  Threads& threads() override { return under_.threads(); }

 private:
  // The held folder that `path` names a file in, with the file's name
  // there; null when its folder isn't held.
  Folder* folderof(const std::string& path, std::string& name) const;
  // The held folder that `path` is; null when it isn't one.
  Folder* heldat(const std::string& path) const;
  // The paths of a batch (files to flush or remove) by their held folders,
  // in the order the folders come first, as names there; those in none
  // (`folder` null) as paths. Each folder's names are one batch of its
  // own, so that a batch of files in one folder stays one (make bench: the
  // board of 120,000 files with the web site, every page new, whose pages
  // are one batch).
  struct group {
    Folder* folder;
    std::string path;
    std::vector<std::string> names;
  };
  std::vector<group> byfolder(const std::vector<std::string>& paths) const;

  Fs& under_;
  std::map<std::string, std::unique_ptr<Folder>> held_;  // by their paths
};

}  // namespace host

#endif  // VELKARO_HOST_HELDFOLDERS_H_
