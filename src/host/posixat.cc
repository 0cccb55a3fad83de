#include "host/posixat.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "host/threads.h"

namespace host::posix {

namespace {

// A reader of its own of the open file `fd`, at the file's start.
std::unique_ptr<SequentialFile> readerof(int fd, Status* status);

// Reads at its own offset, so that a reader of an open file another object
// reads or writes (`again`, `WritableFile::readback`) starts at the
// beginning.
class PosixSequentialFile : public SequentialFile {
 public:
  explicit PosixSequentialFile(int fd) : fd_(fd) {}
  ~PosixSequentialFile() override { ::close(fd_); }
  Status read(char* buf, size_t n, size_t& got) override {
    got = 0;
    for (;;) {
      ssize_t count = ::pread(fd_, buf, n, offset_);
      if (count >= 0) {
        got = static_cast<size_t>(count);
        offset_ += count;
        return {};
      }
      if (errno != EINTR) return Status::fromerrno(errno);
    }
  }
  std::unique_ptr<SequentialFile> again(Status* status) override { return readerof(fd_, status); }

 private:
  int fd_;
  off_t offset_ = 0;
};

std::unique_ptr<SequentialFile> readerof(int fd, Status* status) {
  int again = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (status) *status = again < 0 ? Status::fromerrno(errno) : Status{};
  return again < 0 ? nullptr : std::make_unique<PosixSequentialFile>(again);
}

class PosixWritableFile : public WritableFile {
 public:
  PosixWritableFile(int fd, uint64_t size) : fd_(fd), size_(size) {}
  ~PosixWritableFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  Status append(std::string_view data) override { return writeat(size_, data); }
  Status writeat(uint64_t offset, std::string_view data) override {
    while (!data.empty()) {
      ssize_t done = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(offset));
      if (done < 0) {
        if (errno == EINTR) continue;
        return Status::fromerrno(errno);
      }
      if (done == 0) return Status::fromerrno(ENOSPC);
      data.remove_prefix(static_cast<size_t>(done));
      offset += static_cast<uint64_t>(done);
      size_ = std::max(size_, offset);
    }
    return {};
  }
  Status truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Status::fromerrno(errno);
    size_ = size;
    return {};
  }
  Status sync() override { return syncfd(fd_); }
  Status close() override {
    int fd = fd_;
    fd_ = -1;
    return fromcall(::close(fd));
  }
  uint64_t size() const override { return size_; }
  void startsync() override {
#if defined(__linux__)
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
  }
  std::unique_ptr<SequentialFile> readback(Status* status) override { return readerof(fd_, status); }

 private:
  int fd_;
  uint64_t size_;
};

int nofollow(last how) { return how == last::nofollow ? O_NOFOLLOW : 0; }

int statflags(last how) { return how == last::nofollow ? AT_SYMLINK_NOFOLLOW : 0; }

// A link that O_NOFOLLOW refused says so, rather than "Too many levels of
// symbolic links".
Status openfailure(int err, last how = last::nofollow) {
  return err == ELOOP && how == last::nofollow ? Status::failure("a symbolic link") : Status::fromerrno(err);
}

// Whether the open file `fd` is the file at `name` (a link not followed).
bool isatname(int fd, int dirfd, const std::string& name) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::fstatat(dirfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// The folder a lock's name is looked up in, kept open for as long as the
// lock: a held folder's handle, or the current folder's for a path.
int keepfolder(int dirfd) { return dirfd == AT_FDCWD ? AT_FDCWD : ::fcntl(dirfd, F_DUPFD_CLOEXEC, 0); }

class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, int dirfd, std::string name) : fd_(fd), dirfd_(keepfolder(dirfd)), name_(std::move(name)) {}
  ~PosixFileLock() override {
    ::close(fd_);
    if (dirfd_ >= 0) ::close(dirfd_);
  }
  bool named() const override { return isatname(fd_, dirfd_, name_); }

 private:
  int fd_;
  int dirfd_;
  std::string name_;
};

// The lock file opened for reading, which is all a lock needs, so that the
// board's other users can lock it too; never through a link, and never a
// pipe or a device planted at its name. A lock file it creates can be read
// by the folder's group whatever the umask says.
int openlockfile(int dirfd, const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::openat(dirfd, name.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::openat(dirfd, name.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) ::fchmod(fd, (st.st_mode & 07777) | S_IRGRP);
    // Another run created it in between.
    if (fd < 0 && errno == EEXIST) fd = ::openat(dirfd, name.c_str(), kFlags);
  }
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Which process holds the flock of the open file `fd`, as Linux tells in
// /proc/locks ("1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF");
// 0 where the system doesn't say.
long lockholder(int fd) {
  struct stat st;
  std::FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return 0;
  long holder = 0;
  if (::fstat(fd, &st) == 0) {
    char line[256];
    while (holder == 0 && std::fgets(line, sizeof line, locks)) {
      char kind[16];
      long pid = 0;
      unsigned major = 0, minor = 0;
      unsigned long long inode = 0;
      if (std::sscanf(line, "%*[^:]: %15s %*s %*s %ld %x:%x:%llu", kind, &pid, &major, &minor, &inode) == 5 &&
          std::strcmp(kind, "FLOCK") == 0 && inode == static_cast<unsigned long long>(st.st_ino) &&
          major == major(st.st_dev) && minor == minor(st.st_dev) && pid > 0)
        holder = pid;
    }
  }
  std::fclose(locks);
  return holder;
}

}  // namespace

Status fromcall(int result) { return result == 0 ? Status{} : Status::fromerrno(errno); }

Status syncfd(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return Status::fromerrno(errno);
  return {};
}

std::string username(uid_t uid) {
  // getpwuid_r with a buffer of the size the system suggests.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::unique_ptr<SequentialFile> openread(int dirfd, const std::string& name, last how, Status* status) {
  // Opened without blocking, so that a pipe nobody writes to can't hold the
  // run before it is refused. Reads of a regular file never block and never
  // fail for it, so the flag stays: a board of many small areas opens as
  // many description files (make bench: the 20,000 areas of 5 files).
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | nofollow(how));
  Status result;
  struct stat st;
  if (fd < 0) {
    result = openfailure(errno, how);
  } else if (::fstat(fd, &st) != 0) {
    result = Status::fromerrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    result = S_ISDIR(st.st_mode) ? Status::fromerrno(EISDIR) : Status::failure("not a regular file");
  }
  if (status) *status = result;
  if (!result.ok) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSequentialFile>(fd);
}

std::unique_ptr<WritableFile> openwrite(int dirfd, const std::string& name, OpenMode mode, last how,
                                        Status* status) {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC | nofollow(how);
  if (mode == OpenMode::create) flags |= O_TRUNC;
  int fd = ::openat(dirfd, name.c_str(), flags, 0666);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    fd = -1;
    errno = err;
  }
  if (fd < 0) {
    if (status) *status = openfailure(errno, how);
    return nullptr;
  }
  if (status) *status = {};
  // Character devices (/dev/null, /dev/full) report no meaningful size.
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return std::make_unique<PosixWritableFile>(fd, size);
}

std::unique_ptr<WritableFile> createnew(int dirfd, const std::string& name, Status* status) {
  int fd = ::openat(dirfd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (status) *status = Status::fromerrno(errno);
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<PosixWritableFile>(fd, 0);
}

std::unique_ptr<SequentialFile> openowned(int dirfd, const std::string& name, Status* status) {
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  Status result;
  struct stat st;
  if (fd < 0) {
    result = openfailure(errno);
  } else if (::fstat(fd, &st) != 0) {
    result = Status::fromerrno(errno);
  } else if (!S_ISREG(st.st_mode)) {
    result = Status::failure("not a regular file");
  } else if (st.st_uid != ::geteuid()) {
    result = Status::otheruser(username(st.st_uid));
  }
  if (status) *status = result;
  if (!result.ok) {
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSequentialFile>(fd);
}

bool isownedfile(int dirfd, const std::string& name) {
  struct stat st;
  return ::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_uid == ::geteuid();
}

FileKind kind(int dirfd, const std::string& name, last how) {
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, statflags(how)) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return FileKind::other;
}

std::optional<fileid> identity(int dirfd, const std::string& name, last how) {
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, statflags(how)) != 0) return std::nullopt;
  return fileid{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

Status canwrite(int dirfd, const std::string& name, const std::string& folder, last how) {
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, statflags(how)) != 0) {
    if (errno != ENOENT) return Status::fromerrno(errno);
    return fromcall(::faccessat(dirfd, folder.c_str(), W_OK | X_OK, 0));
  }
  // Without blocking: a pipe with no reader is refused, not waited on.
  int fd = ::openat(dirfd, name.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | nofollow(how));
  if (fd < 0) return openfailure(errno, how);
  ::close(fd);
  return {};
}

LockAttempt lock(int dirfd, const std::string& name, std::chrono::milliseconds wait) {
  LockAttempt attempt;
  int fd = openlockfile(dirfd, name);
  if (fd < 0) {
    attempt.status = openfailure(errno);
    return attempt;
  }
  // flock locks belong to the open file, so two runs in one process (the
  // tests) exclude each other as two processes do. The wait is a poll:
  // a blocking flock can't be given a time limit without a timer signal.
  auto giveup = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(5);
  // A lock file removed (or replaced) after it was opened locks nothing
  // that the next run sees: the file at the name is opened again. A name
  // that changes every time is given up on after a few tries.
  constexpr int kReopenings = 16;
  int reopened = 0;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (isatname(fd, dirfd, name)) break;
      ::close(fd);
      fd = ++reopened < kReopenings ? openlockfile(dirfd, name) : -1;
      if (fd >= 0) continue;
      attempt.status =
          reopened < kReopenings ? Status::fromerrno(errno) : Status::failure("the lock file keeps changing");
      return attempt;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      attempt.status = Status::fromerrno(errno);
      ::close(fd);
      return attempt;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= giveup) {
      attempt.busy = true;
      attempt.holder = lockholder(fd);
      ::close(fd);
      return attempt;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveup - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(250));
  }
  attempt.lock = std::make_unique<PosixFileLock>(fd, dirfd, name);
  return attempt;
}

LockAttempt trylock(int dirfd, const std::string& name) {
  LockAttempt attempt;
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    attempt.status = openfailure(errno);
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    attempt.status = Status::failure("not a regular file");
  } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    attempt.lock = std::make_unique<PosixFileLock>(fd, dirfd, name);
    return attempt;
  } else if (errno == EWOULDBLOCK) {
    attempt.busy = true;
    attempt.holder = lockholder(fd);
  } else {
    attempt.status = Status::fromerrno(errno);
  }
  if (fd >= 0) ::close(fd);
  return attempt;
}

void inparallel(Threads& threads, size_t count, const std::function<void(size_t)>& work) {
  constexpr size_t kThreads = 8;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < std::min(kThreads, count); ++t) helpers.push_back(threads.start(worker));
  } catch (const std::system_error&) {
    // Fewer threads, or this one alone, do the rest.
  }
  worker();
  for (std::thread& helper : helpers) threads.join(helper);
}

Status syncfiles(Threads& threads, int dirfd, const std::vector<std::string>& names, std::string& failed) {
  // A site of thousands of pages: no Status each (make bench: the 30,000
  // areas with the web site, its peak memory).
  std::vector<int> errors(names.size(), 0);
  inparallel(threads, names.size(), [&](size_t i) {
    int fd = ::openat(dirfd, names[i].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)) errors[i] = errno;
    if (fd >= 0) ::close(fd);
  });
  for (size_t i = 0; i < names.size(); ++i) {
    if (errors[i] == 0) continue;
    failed = names[i];
    return Status::fromerrno(errors[i]);
  }
  return {};
}

size_t removeowned(Threads& threads, int dirfd, const std::vector<std::string>& names) {
  // Removing a replaced page frees its blocks, which some file systems
  // discard on the disk before the call returns (make bench: the board of
  // 120,000 files with the web site, every page new, on such a file system
  // only; on others no case shows it).
  std::atomic<size_t> removed{0};
  inparallel(threads, names.size(), [&](size_t i) {
    if (isownedfile(dirfd, names[i]) && ::unlinkat(dirfd, names[i].c_str(), 0) == 0) ++removed;
  });
  return removed;
}

std::vector<std::string> listnames(int dirfd, const std::string& name) {
  std::vector<std::string> names;
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* handle = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!handle) {
    if (fd >= 0) ::close(fd);
    return names;
  }
  while (struct dirent* entry = ::readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  return names;
}

Status syncfolder(int dirfd, const std::string& name) {
  // A handle of O_PATH can't be flushed itself: the folder is opened
  // through it.
  int fd = ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::fromerrno(errno);
  Status status = syncfd(fd);
  ::close(fd);
  return status;
}

}  // namespace host::posix
