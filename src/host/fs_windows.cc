#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

#include "host/fs.h"
#include "host/winapi.h"

namespace host {

const bool kDriveLetters = true;

Status Status::fromerrno(int err) { return failure(std::strerror(err), err); }

// What Windows does as every file system does: the links on a path are
// not reported (the files the run creates and reads are opened without
// following a reparse point), a journal needs no lock (a file open can't
// be replaced), and a folder is held by its path.
std::vector<linkfound> HostFs::linksalong(const std::string& path) { return Fs::linksalong(path); }

LockAttempt HostFs::trylock(const std::string& path) { return Fs::trylock(path); }

std::unique_ptr<Folder> HostFs::openfolder(const std::string& path, Status* status) {
  return Fs::openfolder(path, status);
}

namespace {

// Every file is opened sharing everything, so that a run never stands in
// the way of another program, nor its own renames in the way of its own
// open files, and a stop can remove the temporary files it writes.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// What stands in a listed name for a character that code page 437 hasn't:
// a control byte, which no name the program writes out carries as itself.
constexpr char kUnspellable = '\x7F';

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (ok()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  HANDLE release() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle;
  }

 private:
  HANDLE handle_;
};

HANDLE openhandle(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(widen(path).c_str(), access, kShareAll, nullptr, disposition, flags, nullptr);
}

// Without access to the content: for what the system knows about a file or
// folder.
HANDLE openentry(const std::string& path) { return openhandle(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS); }

bool isdisk(HANDLE handle) { return GetFileType(handle) == FILE_TYPE_DISK; }

// A reader of its own of the open file `handle`, at the file's start.
std::unique_ptr<SequentialFile> readerof(HANDLE handle, Status* status);

class WindowsSequentialFile : public SequentialFile {
 public:
  explicit WindowsSequentialFile(HANDLE handle) : handle_(handle) {}
  Status read(char* buf, size_t n, size_t& got) override {
    DWORD count = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
    got = 0;
    if (!ReadFile(handle_.get(), buf, want, &count, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE) return {};
      // The C library's reason, which a failed read has always printed
      // here, with the system's own code.
      return Status::failure(std::strerror(EIO), static_cast<int>(error));
    }
    got = count;
    return {};
  }
  std::unique_ptr<SequentialFile> again(Status* status) override { return readerof(handle_.get(), status); }

 private:
  Handle handle_;
};

std::unique_ptr<SequentialFile> readerof(HANDLE handle, Status* status) {
  // A handle of its own, with its own position at the start.
  HANDLE again = ReOpenFile(handle, GENERIC_READ, kShareAll, 0);
  if (status) *status = again == INVALID_HANDLE_VALUE ? fromwin32(GetLastError()) : Status{};
  return again == INVALID_HANDLE_VALUE ? nullptr : std::make_unique<WindowsSequentialFile>(again);
}

class WindowsWritableFile : public WritableFile {
 public:
  WindowsWritableFile(HANDLE handle, uint64_t size) : handle_(handle), size_(size) {}
  Status append(std::string_view data) override { return writeat(size_, data); }
  Status writeat(uint64_t offset, std::string_view data) override {
    while (!data.empty()) {
      OVERLAPPED at{};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD done = 0;
      DWORD want = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
      if (!WriteFile(handle_.get(), data.data(), want, &done, &at)) return fromwin32(GetLastError());
      if (done == 0) return fromwin32(ERROR_DISK_FULL);
      data.remove_prefix(done);
      offset += done;
      size_ = std::max(size_, offset);
    }
    return {};
  }
  Status truncate(uint64_t size) override {
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFileInformationByHandle(handle_.get(), FileEndOfFileInfo, &end, sizeof end))
      return fromwin32(GetLastError());
    size_ = size;
    return {};
  }
  Status sync() override {
    // A device such as NUL has nothing to flush.
    if (!FlushFileBuffers(handle_.get()) && isdisk(handle_.get())) return fromwin32(GetLastError());
    return {};
  }
  Status close() override {
    if (!CloseHandle(handle_.release())) return fromwin32(GetLastError());
    return {};
  }
  uint64_t size() const override { return size_; }
  std::unique_ptr<SequentialFile> readback(Status* status) override { return readerof(handle_.get(), status); }

 private:
  Handle handle_;
  uint64_t size_;
};

// Seconds since 1970 of a time in 100 ns steps since 1601.
std::time_t unixtime(FILETIME time) {
  int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  constexpr int64_t kTicksTo1970 = 116444736000000000LL, kTicksPerSecond = 10000000;
  int64_t since1970 = ticks - kTicksTo1970;
  int64_t seconds = since1970 / kTicksPerSecond;
  if (since1970 % kTicksPerSecond < 0) --seconds;
  return static_cast<std::time_t>(seconds);
}

// Calls `each` with every entry of a folder but "." and ".."; false when
// the folder can't be read.
template <typename Each>
bool eachentry(const std::string& dir, Each each) {
  std::string pattern = dir.empty() ? "." : dir;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileExW(widen(pattern + "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    std::wstring_view name(found.cFileName);
    if (name != L"." && name != L"..") each(found);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

}  // namespace

std::unique_ptr<SequentialFile> HostFs::openread(const std::string& path, Status* status) {
  Handle file(openhandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN));
  Status result;
  if (!file.ok()) {
    DWORD error = GetLastError();
    result = kind(path) == FileKind::directory ? Status::failure("Is a directory") : fromwin32(error);
  } else if (!isdisk(file.get())) {
    result = Status::failure("not a regular file");
  }
  if (status) *status = result;
  if (!result.ok) return nullptr;
  return std::make_unique<WindowsSequentialFile>(file.release());
}

std::unique_ptr<WritableFile> HostFs::openwrite(const std::string& path, OpenMode mode, Status* status) {
  Handle file(openhandle(path, GENERIC_READ | GENERIC_WRITE, mode == OpenMode::create ? CREATE_ALWAYS : OPEN_ALWAYS));
  LARGE_INTEGER size{};
  if (!file.ok() || (isdisk(file.get()) && !GetFileSizeEx(file.get(), &size))) {
    if (status) *status = fromwin32(GetLastError());
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<WindowsWritableFile>(file.release(), static_cast<uint64_t>(size.QuadPart));
}

std::unique_ptr<WritableFile> HostFs::createnew(const std::string& path, Status* status) {
  // CREATE_NEW fails on any name that exists, a reparse point included.
  Handle file(openhandle(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT));
  if (!file.ok()) {
    if (status) *status = fromwin32(GetLastError());
    return nullptr;
  }
  if (status) *status = {};
  return std::make_unique<WindowsWritableFile>(file.release(), 0);
}

namespace {

// Whether an open file is an ordinary file and no reparse point (a link or
// a junction); Windows has no owner check of the POSIX kind here: a folder
// that other users can write to is not one a Windows board shares.
bool isplainfile(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return GetFileInformationByHandle(handle, &info) &&
         !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) && isdisk(handle);
}

}  // namespace

std::string runuser() { return {}; }

std::unique_ptr<SequentialFile> HostFs::openowned(const std::string& path, Status* status) {
  Handle file(openhandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT));
  Status result;
  if (!file.ok())
    result = fromwin32(GetLastError());
  else if (!isplainfile(file.get()))
    result = Status::failure("not a regular file");
  if (status) *status = result;
  if (!result.ok) return nullptr;
  return std::make_unique<WindowsSequentialFile>(file.release());
}

bool HostFs::isownedfile(const std::string& path) {
  Handle file(openhandle(path, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  return file.ok() && isplainfile(file.get());
}

HostFs::HostFs(std::chrono::milliseconds busywait, Threads& threads) : threads_(threads), busywait_(busywait) {}

std::optional<FileList> HostFs::listfiles(const std::string& dir, size_t keep, const FileFilter& take) {
  FileGatherer gatherer(keep, take);
  // Ordinary files only, as DOS listed them: no folders, no hidden or
  // system files; nor names that are hidden on the other hosts. The system
  // gives each file's size and date with its name.
  constexpr DWORD kLeftOut = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_DEVICE;
  bool read = eachentry(dir, [&](const WIN32_FIND_DATAW& found) {
    if ((found.dwFileAttributes & kLeftOut) != 0 || found.cFileName[0] == L'.') return;
    DirEntry file;
    file.name = narrow(found.cFileName, kUnspellable, &file.unspellable);
    file.size = static_cast<int64_t>((static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow);
    file.mtime = unixtime(found.ftLastWriteTime);
    gatherer.offer(std::move(file));
  });
  if (!read) return std::nullopt;
  return std::move(gatherer.list());
}

std::vector<std::string> HostFs::listnames(const std::string& dir) {
  std::vector<std::string> names;
  eachentry(dir, [&](const WIN32_FIND_DATAW& found) { names.push_back(narrow(found.cFileName, kUnspellable)); });
  return names;
}

FileKind HostFs::kind(const std::string& path) {
  Handle entry(openentry(path));
  if (!entry.ok()) return FileKind::missing;
  if (!isdisk(entry.get())) return FileKind::other;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(entry.get(), &info)) return FileKind::other;
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::directory : FileKind::regular;
}

namespace {

// Another program has the file open and doesn't let it be replaced.
bool isbusy(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
}

// Calls `attempt` (which gives 0 or the system's error) again while the file
// is busy, for `busywait` at most.
template <typename Attempt>
Status whilebusy(std::chrono::milliseconds busywait, Attempt attempt) {
  auto giveup = std::chrono::steady_clock::now() + busywait;
  for (;;) {
    DWORD error = attempt();
    if (error == 0) return {};
    if (!isbusy(error)) return fromwin32(error);
    if (std::chrono::steady_clock::now() >= giveup) {
      Status held = Status::failure(winreason(error) + " (von einem anderen Programm belegt, nach " +
                                        std::to_string(busywait.count()) + " ms aufgegeben)",
                                    static_cast<int>(error));
      held.busy = true;
      return held;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

Status HostFs::rename(const std::string& from, const std::string& to) {
  // Write-through: the rename is on the disk when it returns, which is all
  // that a flush of the folder gives on POSIX.
  constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  return whilebusy(busywait_, [&]() -> DWORD {
    return MoveFileExW(widen(from).c_str(), widen(to).c_str(), kFlags) ? 0 : GetLastError();
  });
}

Status HostFs::remove(const std::string& path) {
  if (!DeleteFileW(widen(path).c_str())) return fromwin32(GetLastError());
  return {};
}

std::optional<std::pair<uint64_t, uint64_t>> HostFs::identity(const std::string& path) {
  Handle entry(openentry(path));
  BY_HANDLE_FILE_INFORMATION info;
  if (!entry.ok() || !GetFileInformationByHandle(entry.get(), &info)) return std::nullopt;
  return std::make_pair(static_cast<uint64_t>(info.dwVolumeSerialNumber),
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
}

std::string HostFs::resolve(const std::string& path) {
  // The one spelling of an existing file or folder (letter case, links),
  // so that two runs that spell a folder differently lock one file.
  Handle entry(openentry(path));
  if (!entry.ok()) return path;
  wchar_t buffer[MAX_PATH * 4];
  DWORD length = GetFinalPathNameByHandleW(entry.get(), buffer, std::size(buffer), FILE_NAME_NORMALIZED);
  if (length == 0 || length >= std::size(buffer)) return path;
  std::wstring_view wide(buffer, length);
  std::wstring resolved;
  if (wide.starts_with(L"\\\\?\\UNC\\"))
    resolved = L"\\\\" + std::wstring(wide.substr(8));
  else if (wide.starts_with(L"\\\\?\\"))
    resolved = wide.substr(4);
  else
    resolved = wide;
  std::replace(resolved.begin(), resolved.end(), L'\\', L'/');
  // A name that code page 437 can't spell is kept as it was given.
  bool lost = false;
  std::string narrowed = narrow(resolved, kUnspellable, &lost);
  return lost ? path : narrowed;
}

Status HostFs::link(const std::string& existing, const std::string& name) {
  // The old list is kept under a second name before it is replaced. While
  // another program holds it open so that it can't be replaced, the link
  // fails too, after the same wait as a rename: before the commit has
  // changed anything, and without a second name that couldn't be removed.
  Status free = whilebusy(busywait_, [&]() -> DWORD {
    Handle replaceable(openhandle(existing, DELETE, OPEN_EXISTING));
    return replaceable.ok() ? 0 : GetLastError();
  });
  if (!free.ok) return free;
  if (!CreateHardLinkW(widen(name).c_str(), widen(existing).c_str(), nullptr)) return fromwin32(GetLastError());
  return {};
}

Status HostFs::canwrite(const std::string& path) {
  if (kind(path) == FileKind::missing) {
    if (kind(folderof(path)) != FileKind::directory) return fromwin32(ERROR_PATH_NOT_FOUND);
    return {};
  }
  Handle file(openhandle(path, GENERIC_WRITE, OPEN_EXISTING));
  if (!file.ok()) return fromwin32(GetLastError());
  return {};
}

namespace {

class WindowsFileLock : public FileLock {
 public:
  explicit WindowsFileLock(HANDLE handle) : handle_(handle) {}

 private:
  // Closing the handle drops the lock.
  Handle handle_;
};

}  // namespace

LockAttempt HostFs::lock(const std::string& path, std::chrono::milliseconds wait) {
  LockAttempt attempt;
  // Read access is all a lock needs; a reparse point at the name is not
  // followed but refused. Shared for anything but deletion: while it is
  // held, no one can remove the lock file or rename another over it, so
  // the file locked stays the one at its name.
  Handle file(CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.ok()) {
    attempt.status = fromwin32(GetLastError());
    return attempt;
  }
  if (!isplainfile(file.get())) {
    attempt.status = Status::failure("not a regular file");
    return attempt;
  }
  // Locks belong to the handle, so two runs in one process (the tests)
  // exclude each other as two processes do.
  auto giveup = std::chrono::steady_clock::now() + wait;
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    OVERLAPPED whole{};
    if (LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) break;
    DWORD error = GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      attempt.status = fromwin32(error);
      return attempt;
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= giveup) {
      attempt.busy = true;
      return attempt;
    }
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveup - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(250));
  }
  attempt.lock = std::make_unique<WindowsFileLock>(file.release());
  return attempt;
}

Status HostFs::syncdir(const std::string& dir) {
  // Windows can't flush a folder. The names the commit relies on are on
  // the disk already: renames write through, and flushing a new file
  // flushes its entry with it on NTFS. What remains is to say when the
  // folder is gone.
  Handle entry(openentry(dir));
  if (!entry.ok()) return fromwin32(GetLastError());
  return {};
}

bool tolocaltime(std::time_t when, std::tm& parts) {
  // The system converts nothing after the year 3000; every such time packs
  // as the last date a DOS directory holds, as on other hosts.
  constexpr std::time_t kLastConverted = 32503680000;  // 3000-01-01
  when = std::min(when, kLastConverted);
  return localtime_s(&parts, &when) == 0;
}

Status HostFs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  // FlushFileBuffers waits for the one file; NTFS gains nothing from
  // several at once. No make bench case shows it: make bench runs on POSIX
  // hosts.
  return Fs::syncfiles(paths, failed);
}

size_t HostFs::removeowned(const std::vector<std::string>& paths) {
  // One at a time, as this host does the rest of its file work.
  return Fs::removeowned(paths);
}

Status HostFs::removefolder(const std::string& path) {
  if (!RemoveDirectoryW(widen(path).c_str())) return fromwin32(GetLastError());
  return {};
}

Status HostFs::makefolders(const std::string& path) {
  FileKind found = kind(path);
  if (found == FileKind::directory) return {};
  if (found != FileKind::missing) return Status::failure(path + ": not a folder");
  size_t slash = path.find_last_of("/\\");
  if (slash != std::string::npos && slash > 0) {
    Status above = makefolders(path.substr(0, slash));
    if (!above.ok) return above;
  }
  // Another process may make it in between; that is as good.
  if (!CreateDirectoryW(widen(path).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return Status::failure(path + ": " + winreason(GetLastError()));
  return {};
}

}  // namespace host
