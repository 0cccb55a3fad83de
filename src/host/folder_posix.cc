// The folders a run holds, on POSIX: an open folder (O_PATH where Linux
// has it, which needs no read permission) and the *at() calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <cerrno>

#include "host/fs.h"
#include "host/posixat.h"

namespace host {

namespace {

#if defined(O_PATH)
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
#endif

// Opens `path` a name at a time, never following a link: a link on the
// way fails with ELOOP (or ENOTDIR, as the system has it).
int walkto(const std::string& path) {
  int at = path.starts_with('/') ? ::open("/", kFolderFlags) : ::open(".", kFolderFlags);
  for (size_t from = 0; at >= 0 && from < path.size();) {
    size_t slash = std::min(path.find('/', from), path.size());
    std::string name = path.substr(from, slash - from);
    from = slash + 1;
    if (name.empty() || name == ".") continue;
    int next = ::openat(at, name.c_str(), kFolderFlags);
    int err = errno;
    // A link opened without being followed is no folder to O_DIRECTORY.
    struct stat st;
    if (next < 0 && err == ENOTDIR && ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode))
      err = ELOOP;
    ::close(at);
    at = next;
    errno = err;
  }
  return at;
}

// The kernel resolves the whole path refusing every link, where it can
// (Linux 5.6 and later); else the path is walked a name at a time.
int openfolderfd(const std::string& path) {
#if defined(__linux__) && defined(SYS_openat2)
  struct open_how how {};
  how.flags = static_cast<uint64_t>(kFolderFlags);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd >= 0 || (errno != ENOSYS && errno != EPERM && errno != EAGAIN)) return static_cast<int>(fd);
#endif
  return walkto(path);
}

using posix::last;

class PosixFolder : public Folder {
 public:
  PosixFolder(int fd, Threads& threads) : fd_(fd), threads_(threads) {}
  ~PosixFolder() override { ::close(fd_); }
  PosixFolder(const PosixFolder&) = delete;
  PosixFolder& operator=(const PosixFolder&) = delete;

  std::unique_ptr<SequentialFile> openread(const std::string& name, Status* status) override {
    return posix::openread(fd_, name, last::nofollow, status);
  }
  std::unique_ptr<WritableFile> openwrite(const std::string& name, OpenMode mode, Status* status) override {
    return posix::openwrite(fd_, name, mode, last::nofollow, status);
  }
  std::unique_ptr<WritableFile> createnew(const std::string& name, Status* status) override {
    return posix::createnew(fd_, name, status);
  }
  std::unique_ptr<SequentialFile> openowned(const std::string& name, Status* status) override {
    return posix::openowned(fd_, name, status);
  }
  bool isownedfile(const std::string& name) override { return posix::isownedfile(fd_, name); }
  FileKind kind(const std::string& name) override { return posix::kind(fd_, name, last::follow); }
  std::optional<fileid> identity(const std::string& name) override {
    return posix::identity(fd_, name, last::follow);
  }
  std::optional<fileid> identity() override { return posix::identity(fd_, ".", last::follow); }
  std::vector<std::string> listnames() override { return posix::listnames(fd_, "."); }
  Status rename(const std::string& from, const std::string& to) override {
    return posix::fromcall(::renameat(fd_, from.c_str(), fd_, to.c_str()));
  }
  Status remove(const std::string& name) override { return posix::fromcall(::unlinkat(fd_, name.c_str(), 0)); }
  Status link(const std::string& existing, const std::string& name) override {
    return posix::fromcall(::linkat(fd_, existing.c_str(), fd_, name.c_str(), 0));
  }
  Status canwrite(const std::string& name) override { return posix::canwrite(fd_, name, ".", last::nofollow); }
  LockAttempt lock(const std::string& name, std::chrono::milliseconds wait) override {
    return posix::lock(fd_, name, wait);
  }
  LockAttempt trylock(const std::string& name) override { return posix::trylock(fd_, name); }
  Status sync() override { return posix::syncfolder(fd_, "."); }
  Status syncfiles(const std::vector<std::string>& names, std::string& failed) override {
    return posix::syncfiles(threads_, fd_, names, failed);
  }
  size_t removeowned(const std::vector<std::string>& names) override {
    return posix::removeowned(threads_, fd_, names);
  }

 private:
  int fd_;
  Threads& threads_;
};

}  // namespace

std::unique_ptr<Folder> HostFs::openfolder(const std::string& path, Status* status) {
  int fd = openfolderfd(path);
  if (fd < 0) {
    if (status) *status = errno == ELOOP ? Status::failure("a symbolic link on the way") : Status::fromerrno(errno);
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<PosixFolder>(fd, threads_);
}

}  // namespace host
