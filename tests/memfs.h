// A file system held in memory, for tests that need files and folders but
// not the host's own behaviour: no disk, no working directory changed, and
// fast. It keeps folders, files with their bytes and dates, hard links
// (names that share one file) and identities; it tells a file of another
// user apart; its locks are always taken and its flushes do nothing. Its
// failures give the reasons a POSIX host gives.
//
// Paths are '/'-separated; a relative one starts at the folder given to
// the constructor. "." and ".." are taken by their names, as no link can
// lead elsewhere.
#ifndef VELKARO_TESTS_MEMFS_H_
#define VELKARO_TESTS_MEMFS_H_

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/fs.h"
#include "tests/serialthreads.h"

namespace testutil {

class MemFs : public host::Fs {
 public:
  // `cwd` is the folder relative paths start at; it is made.
  explicit MemFs(const std::string& cwd = "/");

  // Writes `bytes` to `path`, making the folders above it; the file's date
  // is `mtime`.
  void writefile(const std::string& path, std::string_view bytes, std::time_t mtime = 0);
  // The bytes of `path`; throws when it is no file.
  std::string readfile(const std::string& path) const;
  void makedirs(const std::string& path);
  void settime(const std::string& path, std::time_t mtime);
  // Makes `path` a file of another user, which the run must not take as
  // its own.
  void giveaway(const std::string& path);
  // Every file below `folder` with its bytes, by its path from there.
  std::map<std::string, std::string> files(const std::string& folder = "/") const;
  // The date that files written from now on get.
  void setnow(std::time_t now) { now_ = now; }

  std::unique_ptr<host::SequentialFile> openread(const std::string& path, host::Status* status) override;
  std::unique_ptr<host::WritableFile> openwrite(const std::string& path, host::OpenMode mode,
                                                host::Status* status) override;
  std::unique_ptr<host::WritableFile> createnew(const std::string& path, host::Status* status) override;
  std::unique_ptr<host::SequentialFile> openowned(const std::string& path, host::Status* status) override;
  bool isownedfile(const std::string& path) override;
  std::optional<host::FileList> listfiles(const std::string& dir, size_t keep, const host::FileFilter& take) override;
  std::vector<std::string> listnames(const std::string& dir) override;
  host::FileKind kind(const std::string& path) override;
  host::Status rename(const std::string& from, const std::string& to) override;
  host::Status remove(const std::string& path) override;
  std::optional<std::pair<uint64_t, uint64_t>> identity(const std::string& path) override;
  std::string resolve(const std::string& path) override;
  host::Status link(const std::string& existing, const std::string& name) override;
  host::Status canwrite(const std::string& path) override;
  host::LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override;
  host::Status syncdir(const std::string& dir) override;
  host::Status makefolders(const std::string& path) override;
  host::Status removefolder(const std::string& path) override;
  host::Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override;
  // From now on the work of its callers runs on `threads`, one thread at a
  // time, and so they may call it from several; `threads` must outlive it.
  void takethreadsinturns(SerialThreads& threads) { inturns_ = &threads; }
  bool threadsafe() const override { return inturns_ != nullptr; }
  host::Threads& threads() override;

 private:
  // One file, shared by its names.
  struct file {
    std::string bytes;
    std::time_t mtime = 0;
    uint64_t id = 0;
    bool foreign = false;
  };
  // A name: a folder (no file) or a file.
  struct node {
    std::shared_ptr<file> data;
    uint64_t id = 0;
  };

  // The absolute path without ".", "..", or doubled and trailing slashes.
  std::string absolute(const std::string& path) const;
  const node* find(const std::string& abs) const;
  std::shared_ptr<file> regular(const std::string& abs) const;
  // Whether the folder above `abs` is there; the reason when not.
  host::Status parentok(const std::string& abs) const;
  // Creates the file `abs`, empty, in a folder that is there.
  std::shared_ptr<file> create(const std::string& abs);
  // The names directly in the folder `abs`, with their nodes.
  std::vector<std::pair<std::string, const node*>> children(const std::string& abs) const;

  std::string cwd_;
  std::map<std::string, node> nodes_;
  uint64_t nextid_ = 1;
  std::time_t now_ = 0;
  SerialThreads* inturns_ = nullptr;
};

}  // namespace testutil

#endif  // VELKARO_TESTS_MEMFS_H_
