#include "host/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "host/posixat.h"
#include "host/threads.h"

namespace host {

const bool kDriveLetters = false;

Status Status::fromerrno(int err) {
  // The C locale's words whatever the messages' language: the German
  // messages have always carried them, and scripts read them.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t{});
  return failure(strerror_l(err, kC), err);
}

using posix::last;

std::unique_ptr<SequentialFile> HostFs::openread(const std::string& path, Status* status) {
  return posix::openread(AT_FDCWD, path, last::follow, status);
}

std::unique_ptr<WritableFile> HostFs::openwrite(const std::string& path, OpenMode mode, Status* status) {
  return posix::openwrite(AT_FDCWD, path, mode, last::follow, status);
}

std::unique_ptr<WritableFile> HostFs::createnew(const std::string& path, Status* status) {
  return posix::createnew(AT_FDCWD, path, status);
}

std::string runuser() { return posix::username(::geteuid()); }

std::unique_ptr<SequentialFile> HostFs::openowned(const std::string& path, Status* status) {
  return posix::openowned(AT_FDCWD, path, status);
}

bool HostFs::isownedfile(const std::string& path) { return posix::isownedfile(AT_FDCWD, path); }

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
// told by the directory itself and looked up later only if it is kept
// (make bench: the folder of 300,000 files); a link, or an entry of a type
// the directory doesn't tell, is looked up now, since whether it counts at
// all depends on it.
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
// the faults of its stack, each time: one thread takes half of the lookups
// of every large directory in turn (make bench: the board of 120,000 files).
// With two directories listed at once, the one that finds it busy does its
// lookups alone.
struct HostFs::lookupshare {
  explicit lookupshare(Threads& on) : threads(on) {}
  Threads& threads;
  Mutex mutex;
  CondVar wake;  // the thread waits on it for work
  CondVar done;  // a listing waits on it for the end of its work
  std::function<void()> work GUARDED_BY(mutex);
  uint64_t given GUARDED_BY(mutex) = 0;        // works handed over
  uint64_t finished GUARDED_BY(mutex) = 0;     // of them, those done
  bool unavailable GUARDED_BY(mutex) = false;  // no thread could be had
  bool stopping GUARDED_BY(mutex) = false;
  // Started under the mutex; joined once the mutex is no one's to take.
  std::thread thread;

  ~lookupshare() {
    {
      Lock lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    if (thread.joinable()) threads.join(thread);
  }

  // Hands `task` to the thread; 0 when it is busy or can't be had, else a
  // number to wait for.
  uint64_t hand(std::function<void()> task) {
    Lock lock(mutex);
    if (unavailable || given != finished) return 0;
    if (!thread.joinable()) {
      try {
        thread = threads.start([this] { run(); });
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
    Lock lock(mutex);
    while (finished < handed) threads.wait(done, mutex);
  }

  void run() {
    Lock lock(mutex);
    for (;;) {
      while (!stopping && given == finished) threads.wait(wake, mutex);
      if (given == finished) return;  // stopping, and nothing is handed over
      std::function<void()> task = std::move(work);
      lock.unlock();
      task();
      lock.lock();
      ++finished;
      done.notify_all();
    }
  }
};

HostFs::HostFs(std::chrono::milliseconds busywait, Threads& threads)
    : threads_(threads), busywait_(busywait), lookups_(std::make_shared<lookupshare>(threads)) {}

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
    // second thread, so that both cores look up names (make bench: the
    // board of 120,000 files, against the two-thread floor).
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
  return posix::listnames(AT_FDCWD, dir.empty() ? "." : dir);
}

FileKind HostFs::kind(const std::string& path) { return posix::kind(AT_FDCWD, path, last::follow); }

Status HostFs::rename(const std::string& from, const std::string& to) {
  return posix::fromcall(::rename(from.c_str(), to.c_str()));
}

Status HostFs::remove(const std::string& path) { return posix::fromcall(::unlink(path.c_str())); }

std::optional<fileid> HostFs::identity(const std::string& path) {
  return posix::identity(AT_FDCWD, path, last::follow);
}

std::string HostFs::resolve(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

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
    links.push_back({next, posix::username(st.st_uid), st.st_uid == ::geteuid(), st.st_uid == 0});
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
  return posix::fromcall(::link(existing.c_str(), name.c_str()));
}

Status HostFs::canwrite(const std::string& path) {
  return posix::canwrite(AT_FDCWD, path, folderof(path), last::follow);
}

LockAttempt HostFs::lock(const std::string& path, std::chrono::milliseconds wait) {
  return posix::lock(AT_FDCWD, path, wait);
}

LockAttempt HostFs::trylock(const std::string& path) { return posix::trylock(AT_FDCWD, path); }

Status HostFs::syncdir(const std::string& dir) { return posix::syncfolder(AT_FDCWD, dir); }

Status HostFs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  return posix::syncfiles(threads_, AT_FDCWD, paths, failed);
}

size_t HostFs::removeowned(const std::vector<std::string>& paths) {
  return posix::removeowned(threads_, AT_FDCWD, paths);
}

Status HostFs::removefolder(const std::string& path) { return posix::fromcall(::rmdir(path.c_str())); }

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
