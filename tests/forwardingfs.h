// A file system that hands every call to another one: the base of the
// tests' file systems that change one or two operations (fail them, record
// them, stop the run at them) and leave the rest to the disk or to a MemFs.
#ifndef VELKARO_TESTS_FORWARDINGFS_H_
#define VELKARO_TESTS_FORWARDINGFS_H_

#include <memory>
#include <string>
#include <vector>

#include "host/fs.h"

namespace testutil {

class ForwardingFs : public host::Fs {
 public:
  // Leaves owned_ empty. The target is only referred to and must outlive this object.
  explicit ForwardingFs(host::Fs& target) : target_(target) {}
  // Over the host's own file system.
  ForwardingFs() : owned_(std::make_unique<host::HostFs>()), target_(*owned_) {}

  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override {
    return target_.openread(path, status);
  }
  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override {
    return target_.openwrite(path, mode, status);
  }
  std::unique_ptr<host::WritableFile> createnew(const std::string& path, host::Status* status) override {
    return target_.createnew(path, status);
  }
  std::unique_ptr<host::SequentialFile> openowned(const std::string& path, host::Status* status) override {
    return target_.openowned(path, status);
  }
  bool isownedfile(const std::string& path) override { return target_.isownedfile(path); }
  std::string uniquetag() override { return target_.uniquetag(); }
  std::optional<host::FileList> listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) override {
    return target_.listfiles(dir, keep, take);
  }
  std::vector<std::string> listnames(const std::string& dir) override { return target_.listnames(dir); }
  host::FileKind kind(const std::string& path) override { return target_.kind(path); }
  host::Status rename(const std::string& from, const std::string& to) override { return target_.rename(from, to); }
  host::Status remove(const std::string& path) override { return target_.remove(path); }
  std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path) override {
    return target_.identity(path);
  }
  std::string resolve(const std::string& path) override { return target_.resolve(path); }
  std::vector<host::linkfound> linksalong(const std::string& path) override { return target_.linksalong(path); }
  host::Status link(const std::string& existing, const std::string& name) override {
    return target_.link(existing, name);
  }
  host::Status canwrite(const std::string& path) override { return target_.canwrite(path); }
  host::LockAttempt trylock(const std::string& path) override { return target_.trylock(path); }
  host::LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override {
    return target_.lock(path, wait);
  }
  host::Status syncdir(const std::string& dir) override { return target_.syncdir(dir); }
  host::Status makefolders(const std::string& path) override { return target_.makefolders(path); }
  host::Status removefolder(const std::string& path) override { return target_.removefolder(path); }
  host::Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override {
    return target_.syncfiles(paths, failed);
  }
  // The tests' file systems count, record or fail calls: only while the
  // threads of the file system under it take turns, one at a time.
  bool threadsafe() const override { return target_.threadsafe() && &target_.threads() != &host::systemthreads(); }
  host::Threads& threads() override { return target_.threads(); }
  size_t removeowned(const std::vector<std::string>& paths) override { return target_.removeowned(paths); }

 private:
  // Must stay declared before target_: members are initialised in this order, and the default
  // constructor binds target_ to *owned_. Null when the caller brought the target.
  std::unique_ptr<host::HostFs> owned_;
  host::Fs& target_;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_FORWARDINGFS_H_
