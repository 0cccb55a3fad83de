// The host's file system as the rest of the program sees it: whole-file and
// sequential reads, writable files with positioned writes, directory
// listings. Everything that touches the disk goes through `Fs`, so tests can
// wrap it (see FailingFs in the tests) and the real one stays small.
#ifndef VELKARO_HOST_FS_H_
#define VELKARO_HOST_FS_H_

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/threads.h"

namespace host {

// The outcome of an operation that can fail. `code` is the system's error
// (errno on POSIX, the Win32 error code on Windows), 0 for a failure the
// program tells by itself ("not a regular file"); `error` is the reason the
// messages print. A status is never dropped unseen: where dropping one is
// right, the caller says why and casts it to void.
struct [[nodiscard]] Status {
  bool ok = true;
  std::string error;
  // Failed because another program held the file for as long as the
  // operation waited (Windows lets no file that is open elsewhere be
  // replaced or linked): the code alone can't tell a wait that gave up.
  bool busy = false;
  int code = 0;
  // Refused because the file belongs to another user: that user's name
  // (or number), for a message that says whose it is.
  std::string owner = {};
  static Status failure(std::string why, int code = 0) { return {false, std::move(why), false, code}; }
  static Status fromerrno(int err);
  static Status otheruser(std::string owner) {
    return {false, "belongs to another user, " + owner, false, 0, std::move(owner)};
  }
};

// The name of the user the program runs as (its number when it has no
// name); empty where files have no owner the program checks (Windows).
std::string runuser();

class SequentialFile {
 public:
  virtual ~SequentialFile() = default;
  // Reads up to `n` bytes into `buf` and sets `got` to the count: 0 at the
  // end of the file, and on a failure.
  virtual Status read(char* buf, size_t n, size_t& got) = 0;
  // A second reader of this very file from its start, through the file
  // opened and never by its name; null, with the reason, where it can't
  // be had.
  virtual std::unique_ptr<SequentialFile> again(Status* status) {
    if (status) *status = Status::failure("can't be read again");
    return nullptr;
  }
};

class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status append(std::string_view data) = 0;
  virtual Status writeat(uint64_t offset, std::string_view data) = 0;
  virtual Status truncate(uint64_t size) = 0;
  virtual Status sync() = 0;
  virtual Status close() = 0;
  virtual uint64_t size() const = 0;
  // Asks the system to start writing the file's bytes to the disk without
  // waiting for them, so that a later sync finds less to wait for; only a
  // hint (the default does nothing), never a replacement for sync. No make
  // bench case shows it: it matters on a slow disk.
  virtual void startsync() {}
  // A reader of this very file from its start, through the file opened
  // and never by its name (which another user may have pointed elsewhere
  // since), that stays valid once this one is closed; null, with the
  // reason, where it can't be had.
  virtual std::unique_ptr<SequentialFile> readback(Status* status) {
    if (status) *status = Status::failure("can't be read back");
    return nullptr;
  }
};

enum class OpenMode {
  create,  // create or truncate
  keep,    // open for update keeping the content, create if missing
};

// An exclusive lock, held until the object goes. The system drops it with
// the process, so a run that was killed never blocks the next one.
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Whether the file locked is still the file at the lock's name: one
  // removed or replaced while it was held no longer keeps anyone out.
  virtual bool named() const { return true; }
};

struct LockAttempt {
  std::unique_ptr<FileLock> lock;  // null when not taken
  bool busy = false;               // another process holds it
  Status status;
  long holder = 0;                 // the process that holds it, where the system tells
};

struct DirEntry {
  std::string name;
  int64_t size = 0;
  std::time_t mtime = 0;
  // The host's name has characters that the program's names (code page
  // 437) can't spell, so that `name` can't open the file; each of them
  // stands as 0x7F in `name`, which is then only for showing.
  bool unspellable = false;
};

enum class FileKind { missing, regular, directory, other };

// A symbolic link met on the way to a path, and who owns it.
struct linkfound {
  std::string path;   // the link itself, as reached
  std::string owner;  // the owner's name, or number where it has none
  bool ownedbyrun = false;   // by the run's own user
  bool ownedbyroot = false;  // by the system's administrator
};

// Which of a directory's ordinary files a listing takes, by name; it may be
// asked more than once about a name. A name that can't be spelled is never
// taken, and the filter is not asked.
using FileFilter = std::function<bool(std::string_view name)>;

// The ordinary files of a directory that a filter takes, of which only the
// first ones in byte order of their names are kept, with sizes and dates:
// a folder of any size is listed in bounded memory (make bench: the folder
// of 300,000 files, its peak memory).
struct FileList {
  std::vector<DirEntry> files;        // the kept ones, in no order
  size_t beyond = 0;                  // taken, but not among the first
  std::vector<std::string> refused;   // refused by the filter or unspellable, in the directory's order
};

// Builds a FileList from files offered one at a time: once more are offered
// than are kept, the kept files are a heap with the last of them by name on
// top, which a file before it replaces.
class FileGatherer {
 public:
  FileGatherer(size_t keep, const FileFilter& take) : keep_(keep), take_(take) {}
  void offer(DirEntry file);
  FileList& list() { return list_; }

 private:
  size_t keep_;
  const FileFilter& take_;
  FileList list_;
  bool heaped_ = false;  // the files kept are a heap, the last name on top
};

using fileid = std::pair<uint64_t, uint64_t>;  // device and inode

// A folder opened once and held open, with every name in it reached from
// the folder itself (the *at() calls of POSIX): a folder renamed, or
// swapped for a link, after it was opened can't send a call elsewhere, and
// a link at a name in it is never followed. Names are single names, never
// paths; what each call does is as `Fs`'s call of the same name says.
class Folder {
 public:
  virtual ~Folder() = default;
  virtual std::unique_ptr<SequentialFile> openread(const std::string& name, Status* status) = 0;
  virtual std::unique_ptr<WritableFile> openwrite(const std::string& name, OpenMode mode, Status* status) = 0;
  virtual std::unique_ptr<WritableFile> createnew(const std::string& name, Status* status) = 0;
  virtual std::unique_ptr<SequentialFile> openowned(const std::string& name, Status* status) = 0;
  virtual bool isownedfile(const std::string& name) = 0;
  // What the name is, as `Fs::kind` tells (a link's target): a look that
  // opens nothing.
  virtual FileKind kind(const std::string& name) = 0;
  virtual std::optional<fileid> identity(const std::string& name) = 0;
  // Of the folder held, wherever it is now.
  virtual std::optional<fileid> identity() = 0;
  virtual std::vector<std::string> listnames() = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& name) = 0;
  virtual Status link(const std::string& existing, const std::string& name) = 0;
  virtual Status canwrite(const std::string& name) = 0;
  virtual LockAttempt lock(const std::string& name, std::chrono::milliseconds wait) = 0;
  virtual LockAttempt trylock(const std::string& name) = 0;
  // Flushes the folder's entries to disk.
  virtual Status sync() = 0;
  virtual Status syncfiles(const std::vector<std::string>& names, std::string& failed) = 0;
  virtual size_t removeowned(const std::vector<std::string>& names) = 0;
};

class Fs {
 public:
  virtual ~Fs() = default;
  // Regular files only: a device or a pipe is refused without being read
  // or waited on.
  virtual std::unique_ptr<SequentialFile> openread(const std::string& path,
                                                   Status* status) = 0;
  virtual std::unique_ptr<WritableFile> openwrite(const std::string& path,
                                                  OpenMode mode,
                                                  Status* status) = 0;
  // Creates a file that must not exist yet, never opening one that does
  // and never following a link at `path`: what another user planted at the
  // name is not written through.
  virtual std::unique_ptr<WritableFile> createnew(const std::string& path,
                                                  Status* status) = 0;
  // Reads a file only when it is a regular file of the run's own user and
  // not a link: a file whose content the run obeys, such as its journal.
  virtual std::unique_ptr<SequentialFile> openowned(const std::string& path,
                                                    Status* status) = 0;
  // Whether `path` itself (a link not followed) is a regular file of the
  // run's own user: a leftover that the run may remove as its own.
  virtual bool isownedfile(const std::string& path) = 0;
  // A short word of letters and digits that no one can guess in advance,
  // for the names of temporary files.
  virtual std::string uniquetag();
  // The ordinary files of a directory (regular files, symbolic links to
  // them), hidden names left out, that `take` takes: the first `keep` of
  // them in byte order with sizes and dates, the others counted; nullopt
  // when it can't be read. Where the directory tells a file's type, the
  // files that are not kept are not looked up.
  virtual std::optional<FileList> listfiles(const std::string& dir, size_t keep, const FileFilter& take) = 0;
  // Every name in a directory, of any kind, an unspellable one spelled as
  // a DirEntry's is; empty when it can't be read.
  virtual std::vector<std::string> listnames(const std::string& dir) = 0;
  virtual FileKind kind(const std::string& path) = 0;
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  virtual Status remove(const std::string& path) = 0;
  // Identity of an existing file (device and inode), to tell whether two
  // paths name the same file.
  virtual std::optional<std::pair<uint64_t, uint64_t>> identity(
      const std::string& path) = 0;
  // The path with symbolic links resolved; the path itself when it can't be.
  virtual std::string resolve(const std::string& path) { return path; }
  // The symbolic links that resolving `path` follows, in their order: each
  // folder on the way and the last name, and the links they lead to; as
  // far as the path exists. None where the host has no such links.
  virtual std::vector<linkfound> linksalong(const std::string&) { return {}; }
  // A second name for an existing file (a hard link). On Windows it fails,
  // as a rename over the file would, while another program holds the file
  // open so that it can't be replaced.
  virtual Status link(const std::string& existing, const std::string& name) {
    return Status::failure("links are not supported here: " + existing + ", " + name);
  }
  // Whether `path` could be opened for writing, without creating or
  // changing it: an existing file is opened and closed, for a missing one
  // its folder must be writable.
  virtual Status canwrite(const std::string& path) = 0;
  // Takes the exclusive lock of the file `path`, created empty if missing
  // (readable by the folder's group, so that the board's other users can
  // take it too). The file is opened for reading only and never through a
  // link. A lock held elsewhere is waited for up to `wait`, then reported
  // busy. The lock returned is on the file at `path` when it returns: a
  // file removed or replaced between its opening and its locking is let go
  // and the one there now taken.
  virtual LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) = 0;
  // Takes the exclusive lock of the existing regular file `path` at once,
  // never creating it, never through a link; busy while another process
  // holds it. Where a file that is locked can't be removed or replaced
  // (Windows), the lock is needed by no one and this one is always had.
  virtual LockAttempt trylock(const std::string& path);
  // Flushes a folder's entries (names created, renamed or removed) to disk.
  virtual Status syncdir(const std::string& dir) = 0;
  // Makes `path` and the folders above it that are missing; succeeds when
  // it is a folder already.
  virtual Status makefolders(const std::string& path) = 0;
  // Removes an empty folder.
  virtual Status removefolder(const std::string& path) = 0;
  // Flushes the bytes of the files `paths` to disk (by default one after
  // the other); fails with the first file that fails, named in `failed`.
  virtual Status syncfiles(const std::vector<std::string>& paths, std::string& failed);
  // Removes those of the files `paths` that are regular files of the run's
  // own user, no links (as `isownedfile` tells), by default one after the
  // other; any other is left where it is. Returns how many went.
  virtual size_t removeowned(const std::vector<std::string>& paths);
  // Opens the folder `path` to be held, following no link on the way:
  // `path` is one with its links resolved, so that a link met now was put
  // there since. By default a folder reached by its path again at every
  // call, for file systems that have no handles (the tests', Windows).
  virtual std::unique_ptr<Folder> openfolder(const std::string& path, Status* status);
  // Whether two threads may call it at once. A file system that counts or
  // records its calls, as the tests' do, may not; theirs say yes while
  // their threads take turns (testutil::SerialThreads).
  virtual bool threadsafe() const { return false; }
  // The threads that work over it runs on, as leveldb's Env schedules its
  // work: the system's, or in a test threads that take turns in a fixed
  // order.
  virtual Threads& threads() { return systemthreads(); }
};


// Creates a new file named `prefix`, a unique tag and `suffix`, and sets
// `path` to its name; `willcreate` hears of the name before the file is
// created, so that a stop can remove it.
std::unique_ptr<WritableFile> createunique(Fs& fs, const std::string& prefix, const std::string& suffix,
                                           const std::function<void(const std::string&)>& willcreate,
                                           std::string& path, Status* status);

// A file's time in local time; false when the system can't convert it.
bool tolocaltime(std::time_t when, std::tm& parts);

// The name of a host path without its folder.
std::string nameof(const std::string& path);

// The folder part of a host path ("." for a bare name).
std::string folderof(const std::string& path);

// Flushes `file` to disk when what was done to it (`done`) went well, then
// closes it; the first failure of the three. A file closed unflushed may
// lose its last bytes to a crash.
Status syncandclose(WritableFile& file, Status done = {});

// Closes `file` after what was done to it (`done`); the first failure of
// the two.
Status closeafter(WritableFile& file, Status done);

// Reads a whole file; nullopt (with the reason) when it can't be opened or
// read.
std::optional<std::string> readall(Fs& fs, const std::string& path, Status* status = nullptr);

// The host's own file system: POSIX calls, or the Windows API in the
// program built for Windows. Windows file names are UTF-16 and the
// program's names code page 437; there a listed name with a character that
// code page 437 hasn't is unspellable (see DirEntry).
class HostFs : public Fs {
 public:
  // On Windows a list that another program holds open (a caller
  // downloading it) can't be replaced at once: `rename` tries again for
  // `busywait` before it gives up. POSIX renames don't wait.
  // Its threads are `threads`: the system's, or a test's that take turns.
  explicit HostFs(std::chrono::milliseconds busywait = std::chrono::seconds(5), Threads& threads = systemthreads());
  std::unique_ptr<SequentialFile> openread(const std::string& path,
                                           Status* status) override;
  std::unique_ptr<WritableFile> openwrite(const std::string& path,
                                          OpenMode mode,
                                          Status* status) override;
  std::unique_ptr<WritableFile> createnew(const std::string& path, Status* status) override;
  std::unique_ptr<SequentialFile> openowned(const std::string& path, Status* status) override;
  bool isownedfile(const std::string& path) override;
  std::optional<FileList> listfiles(const std::string& dir, size_t keep, const FileFilter& take) override;
  std::vector<std::string> listnames(const std::string& dir) override;
  FileKind kind(const std::string& path) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& path) override;
  std::optional<std::pair<uint64_t, uint64_t>> identity(
      const std::string& path) override;
  std::string resolve(const std::string& path) override;
  std::vector<linkfound> linksalong(const std::string& path) override;
  Status link(const std::string& existing, const std::string& name) override;
  Status canwrite(const std::string& path) override;
  LockAttempt lock(const std::string& path, std::chrono::milliseconds wait) override;
  LockAttempt trylock(const std::string& path) override;
  Status syncdir(const std::string& dir) override;
  Status makefolders(const std::string& path) override;
  Status removefolder(const std::string& path) override;
  Status syncfiles(const std::vector<std::string>& paths, std::string& failed) override;
  size_t removeowned(const std::vector<std::string>& paths) override;
  std::unique_ptr<Folder> openfolder(const std::string& path, Status* status) override;
  bool threadsafe() const override { return true; }
  Threads& threads() override { return threads_; }

 private:
  Threads& threads_;
  [[maybe_unused]] std::chrono::milliseconds busywait_;
  // Where the host looks up a large directory's names with a second
  // thread: that thread, started with the first such directory and kept.
  struct lookupshare;
  std::shared_ptr<lookupshare> lookups_;
};

// Whether paths start with a drive letter ("C:/BBS"), where "C:" alone is
// the current folder on that drive. Defined by each host's file system.
extern const bool kDriveLetters;

}  // namespace host

#endif  // VELKARO_HOST_FS_H_
