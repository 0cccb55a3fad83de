#include "host/fs.h"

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
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "host/signals.h"

namespace host {

const bool kDriveLetters = false;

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
  Status append(std::string_view data) override {
    Status status = writeat(size_, data);
    return status;
  }
  Status writeat(uint64_t offset, std::string_view data) override {
    while (!data.empty()) {
      ssize_t done = ::pwrite(fd_, data.data(), data.size(),
                              static_cast<off_t>(offset));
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
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
      return Status::fromerrno(errno);
    size_ = size;
    return {};
  }
  Status sync() override {
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
      return Status::fromerrno(errno);
    return {};
  }
  Status close() override {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Status::fromerrno(errno);
    return {};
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

}  // namespace

std::unique_ptr<SequentialFile> HostFs::openread(const std::string& path,
                                                  Status* status) {
  // Opened without blocking, so that a pipe nobody writes to can't hold the
  // run before it is refused. Reads of a regular file never block and never
  // fail for it, so the flag stays: a board of many small areas opens as
  // many description files.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  Status result;
  struct stat st;
  if (fd < 0) {
    result = Status::fromerrno(errno);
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

std::unique_ptr<WritableFile> HostFs::openwrite(const std::string& path,
                                                 OpenMode mode,
                                                 Status* status) {
  int flags = O_RDWR | O_CREAT | O_CLOEXEC;
  if (mode == OpenMode::create) flags |= O_TRUNC;
  int fd = ::open(path.c_str(), flags, 0666);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    fd = -1;
    errno = err;
  }
  if (fd < 0) {
    if (status) *status = Status::fromerrno(errno);
    return nullptr;
  }
  if (status) *status = {};
  // Character devices (/dev/null, /dev/full) report no meaningful size.
  uint64_t size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  return std::make_unique<PosixWritableFile>(fd, size);
}

std::unique_ptr<WritableFile> HostFs::createnew(const std::string& path, Status* status) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (status) *status = Status::fromerrno(errno);
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<PosixWritableFile>(fd, 0);
}

namespace {

std::string username(uid_t uid) {
  // getpwuid_r with a buffer of the size the system suggests.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

std::string runuser() { return username(::geteuid()); }

std::unique_ptr<SequentialFile> HostFs::openowned(const std::string& path, Status* status) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  Status result;
  struct stat st;
  if (fd < 0) {
    result = errno == ELOOP ? Status::failure("a symbolic link") : Status::fromerrno(errno);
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

bool HostFs::isownedfile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

namespace {

// The size of a file whose status is yet to be taken.
constexpr int64_t kUnlooked = -2;

// Takes the status of `file`, named relative to the open folder `dirfd`;
// what is not a regular file (or is gone) is marked by size -1.
void lookup(int dirfd, DirEntry& file) {
  struct stat st;
  bool regular = ::fstatat(dirfd, file.name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode);
  file.size = regular ? static_cast<int64_t>(st.st_size) : -1;
  file.mtime = regular ? st.st_mtime : 0;
}

void lookupall(int dirfd, std::vector<DirEntry>& files, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (files[i].size == kUnlooked) lookup(dirfd, files[i]);
}

// Whether the entry is a regular file or a link to one. A regular file is
// told by the directory itself and looked up later only if it is kept; a
// link, or an entry of a type the directory doesn't tell, is looked up now,
// since whether it counts at all depends on it.
bool isordinary(int dirfd, const struct dirent& entry, DirEntry& file) {
#ifdef _DIRENT_HAVE_D_TYPE
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
#else
  (void)entry;
#endif
  lookup(dirfd, file);
  return file.size >= 0;
}

}  // namespace

// Starting a thread for each large directory would cost its creation, and
// the faults of its stack, each time: one thread takes the second half of
// the lookups of every large directory in turn. With two directories listed
// at once, the one that finds it busy does its lookups alone.
struct HostFs::lookupshare {
  std::mutex mutex;
  std::condition_variable wake;  // the thread waits on it for work
  std::condition_variable done;  // a listing waits on it for the end of its work
  std::function<void()> work;
  uint64_t given = 0;            // works handed over
  uint64_t finished = 0;         // of them, those done
  bool unavailable = false;      // no thread could be had
  bool stopping = false;
  std::thread thread;

  ~lookupshare() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) thread.join();
  }

  // Hands `task` to the thread; 0 when it is busy or can't be had, else a
  // number to wait for.
  uint64_t hand(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex);
    if (unavailable || given != finished) return 0;
    if (!thread.joinable()) {
      try {
        thread = startthread([this] { run(); });
      } catch (const std::system_error&) {
        unavailable = true;
        return 0;
      }
    }
    work = std::move(task);
    wake.notify_one();
    return ++given;
  }

  void await(uint64_t handed) {
    std::unique_lock<std::mutex> lock(mutex);
    done.wait(lock, [&] { return finished >= handed; });
  }

  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || given != finished; });
      if (given == finished) return;  // stopping, and nothing is handed over
      lock.unlock();
      work();
      lock.lock();
      work = nullptr;
      ++finished;
      done.notify_all();
    }
  }
};

HostFs::HostFs(std::chrono::milliseconds busywait)
    : busywait_(busywait), lookups_(std::make_shared<lookupshare>()) {}

std::optional<FileList> HostFs::listfiles(const std::string& dir, size_t keep, const FileFilter& take) {
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) return std::nullopt;
  int dirfd = ::dirfd(handle);
  // Names that were files when the directory was read but not when they
  // were looked up: the directory is read again without them, so that the
  // next names take their places.
  std::unordered_set<std::string> gone;
  for (;;) {
    FileGatherer gatherer(keep, take);
    while (struct dirent* entry = ::readdir(handle)) {
      if (entry->d_name[0] == '.') continue;
      DirEntry file{entry->d_name, kUnlooked, 0};
      if (gone.contains(file.name) || !isordinary(dirfd, *entry, file)) continue;
      gatherer.offer(std::move(file));
    }
    std::vector<DirEntry>& files = gatherer.list().files;
    // Relative to the open directory, the kernel looks up one name per file
    // instead of the whole path again. That lookup is most of a run's time,
    // and every name stands alone: a large directory is shared with a
    // second thread, so that both cores look up names.
    constexpr size_t kSharedFrom = 512;
    size_t half = files.size() >= kSharedFrom ? files.size() / 2 : 0;
    uint64_t handed = half > 0 ? lookups_->hand([dirfd, &files, half] { lookupall(dirfd, files, 0, half); }) : 0;
    lookupall(dirfd, files, handed > 0 ? half : 0, files.size());
    if (handed > 0) lookups_->await(handed);
    for (const DirEntry& file : files)
      if (file.size < 0) gone.insert(file.name);
    size_t vanished = std::erase_if(files, [](const DirEntry& file) { return file.size < 0; });
    if (vanished == 0 || gatherer.list().beyond == 0) {
      ::closedir(handle);
      return std::move(gatherer.list());
    }
    ::rewinddir(handle);
  }
}

std::vector<std::string> HostFs::listnames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!handle) return names;
  while (struct dirent* entry = ::readdir(handle)) {
    if (std::strcmp(entry->d_name, ".") == 0 ||
        std::strcmp(entry->d_name, "..") == 0)
      continue;
    names.emplace_back(entry->d_name);
  }
  ::closedir(handle);
  return names;
}

FileKind HostFs::kind(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return FileKind::missing;
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::directory;
  return FileKind::other;
}

Status HostFs::rename(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Status::fromerrno(errno);
  return {};
}

Status HostFs::remove(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Status::fromerrno(errno);
  return {};
}

std::optional<std::pair<uint64_t, uint64_t>> HostFs::identity(
    const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return std::make_pair(static_cast<uint64_t>(st.st_dev),
                        static_cast<uint64_t>(st.st_ino));
}

std::string HostFs::resolve(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

namespace {

std::string ownername(uid_t uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[1024];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

}  // namespace

std::vector<linkfound> HostFs::linksalong(const std::string& path) {
  // Resolved a name at a time as the kernel does, so that a link that
  // leads to another link is met too.
  std::vector<linkfound> links;
  std::vector<std::string> left;  // the names still to go, the next one last
  auto push = [&left](const std::string& names) {
    std::vector<std::string> parts;
    for (size_t at = 0; at <= names.size();) {
      size_t slash = std::min(names.find('/', at), names.size());
      if (slash > at) parts.push_back(names.substr(at, slash - at));
      at = slash + 1;
    }
    left.insert(left.end(), parts.rbegin(), parts.rend());
  };
  push(path);
  std::string reached = path.starts_with('/') ? "" : ".";
  constexpr int kMostLinks = 40;  // as the kernel's own limit
  while (!left.empty() && links.size() < kMostLinks) {
    std::string name = std::move(left.back());
    left.pop_back();
    std::string next = reached + "/" + name;
    struct stat st;
    if (::lstat(next.c_str(), &st) != 0) break;
    if (!S_ISLNK(st.st_mode)) {
      reached = std::move(next);
      continue;
    }
    links.push_back({next, ownername(st.st_uid), st.st_uid == ::geteuid(), st.st_uid == 0});
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<size_t>(length) >= target.size()) break;
    std::string to(target.data(), static_cast<size_t>(length));
    if (to.starts_with('/')) reached.clear();
    push(to);
  }
  return links;
}

Status HostFs::link(const std::string& existing, const std::string& name) {
  if (::link(existing.c_str(), name.c_str()) != 0) return Status::fromerrno(errno);
  return {};
}

Status HostFs::canwrite(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) return Status::fromerrno(errno);
    if (::access(folderof(path).c_str(), W_OK | X_OK) != 0) return Status::fromerrno(errno);
    return {};
  }
  // Without blocking: a pipe with no reader is refused, not waited on.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Status::fromerrno(errno);
  ::close(fd);
  return {};
}

namespace {

// Whether the open file `fd` is the file at `path` (a link not followed).
bool isatname(int fd, const std::string& path) {
  struct stat open, named;
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

class PosixFileLock : public FileLock {
 public:
  PosixFileLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFileLock() override { ::close(fd_); }
  bool named() const override { return isatname(fd_, path_); }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

namespace {

// The lock file opened for reading, which is all a lock needs, so that the
// board's other users can lock it too; never through a link, and never a
// pipe or a device planted at its name. A lock file it creates can be read
// by the folder's group whatever the umask says.
int openlockfile(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0644);
    struct stat st;
    if (fd >= 0 && ::fstat(fd, &st) == 0) ::fchmod(fd, (st.st_mode & 07777) | S_IRGRP);
    // Another run created it in between.
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), kFlags);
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

LockAttempt HostFs::lock(const std::string& path, std::chrono::milliseconds wait) {
  LockAttempt attempt;
  int fd = openlockfile(path);
  if (fd < 0) {
    attempt.status = errno == ELOOP ? Status::failure("a symbolic link") : Status::fromerrno(errno);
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
      if (isatname(fd, path)) break;
      ::close(fd);
      fd = ++reopened < kReopenings ? openlockfile(path) : -1;
      if (fd >= 0) continue;
      attempt.status = reopened < kReopenings ? Status::fromerrno(errno) : Status::failure("the lock file keeps changing");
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
  attempt.lock = std::make_unique<PosixFileLock>(fd, path);
  return attempt;
}

LockAttempt HostFs::trylock(const std::string& path) {
  LockAttempt attempt;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st;
  if (fd < 0) {
    attempt.status = errno == ELOOP ? Status::failure("a symbolic link") : Status::fromerrno(errno);
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    attempt.status = Status::failure("not a regular file");
  } else if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    attempt.lock = std::make_unique<PosixFileLock>(fd, path);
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

Status HostFs::syncdir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Status::fromerrno(errno);
  Status status;
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) status = Status::fromerrno(errno);
  ::close(fd);
  return status;
}

namespace {

// Runs `work(i)` for every i below `count` on a few threads at once: calls
// that wait for the disk, asked for together, let the file system serve
// them together instead of one after the other.
void inparallel(size_t count, const std::function<void(size_t)>& work) {
  constexpr size_t kThreads = 8;
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next++) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  try {
    for (size_t t = 1; t < std::min(kThreads, count); ++t) helpers.push_back(startthread(worker));
  } catch (const std::system_error&) {
    // Fewer threads, or this one alone, do the rest.
  }
  worker();
  for (std::thread& helper : helpers) helper.join();
}

}  // namespace

Status HostFs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  std::vector<int> errors(paths.size(), 0);  // a site of thousands of pages: no Status each
  inparallel(paths.size(), [&](size_t i) {
    int fd = ::open(paths[i].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)) errors[i] = errno;
    if (fd >= 0) ::close(fd);
  });
  for (size_t i = 0; i < paths.size(); ++i) {
    if (errors[i] == 0) continue;
    failed = paths[i];
    return Status::fromerrno(errors[i]);
  }
  return {};
}

size_t HostFs::removeowned(const std::vector<std::string>& paths) {
  // Removing a replaced page frees its blocks, which some file systems
  // discard on the disk before the call returns.
  std::atomic<size_t> removed{0};
  inparallel(paths.size(), [&](size_t i) {
    if (isownedfile(paths[i]) && ::unlink(paths[i].c_str()) == 0) ++removed;
  });
  return removed;
}

Status HostFs::removefolder(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) return Status::fromerrno(errno);
  return {};
}

Status HostFs::makefolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Status::failure(path + ": not a folder");
  }
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0) {
    Status above = makefolders(path.substr(0, slash));
    if (!above.ok) return above;
  }
  // Another process may make it in between; that is as good.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    Status failed = Status::fromerrno(errno);
    return Status::failure(path + ": " + failed.error);
  }
  return {};
}

bool tolocaltime(std::time_t when, std::tm& parts) { return localtime_r(&when, &parts) != nullptr; }

}  // namespace host
