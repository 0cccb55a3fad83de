#include "host/fs.h"

#include <algorithm>
#include <cstring>
#include <random>
#if !defined(_WIN32)
#include <locale.h>
#endif

#include "host/readpieces.h"
#include "host/runnames.h"

namespace host {

Status Status::fromerrno(int err) {
#if defined(_WIN32)
  return failure(std::strerror(err), err);
#else
  // The C locale's words whatever the messages' language: the German
  // messages have always carried them, and scripts read them.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t{});
  return failure(strerror_l(err, kC), err);
#endif
}

std::string nameof(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t root = kDriveLetters && path.size() > 2 && path[1] == ':' ? 2 : 0;
  return slash == root ? path.substr(0, root + 1) : path.substr(0, slash);
}

void FileGatherer::offer(DirEntry file) {
  if (file.unspellable || !take_(file.name)) {
    list_.refused.push_back(std::move(file.name));
    return;
  }
  constexpr auto byname = [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; };
  std::vector<DirEntry>& kept = list_.files;
  if (kept.size() < keep_) {
    kept.push_back(std::move(file));
    return;
  }
  ++list_.beyond;
  if (kept.empty()) return;
  // Most directories have no more files than are kept: the heap is made
  // only for one that has.
  if (!heaped_) std::make_heap(kept.begin(), kept.end(), byname);
  heaped_ = true;
  if (!(file.name < kept.front().name)) return;
  std::pop_heap(kept.begin(), kept.end(), byname);
  kept.back() = std::move(file);
  std::push_heap(kept.begin(), kept.end(), byname);
}

std::optional<std::string> readall(Fs& fs, const std::string& path, Status* status) {
  auto file = fs.openread(path, status);
  if (!file) return std::nullopt;
  std::string data;
  Status read = readpieces(*file, [&](std::string_view piece) {
    data.append(piece);
    return true;
  });
  if (read.ok) return data;
  if (status) *status = std::move(read);
  return std::nullopt;
}

std::string Fs::uniquetag() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string tag(kRunTagLength, ' ');
  for (char& letter : tag) letter = kLetters[pick(random)];
  return tag;
}

std::unique_ptr<WritableFile> createunique(Fs& fs, const std::string& prefix, const std::string& suffix,
                                           const std::function<void(const std::string&)>& willcreate,
                                           std::string& path, Status* status) {
  // A name that is taken was taken by chance or planted: another tag. Any
  // other failure fails every try alike, and the last one is reported.
  constexpr int kTries = 4;
  std::unique_ptr<WritableFile> file;
  for (int tried = 0; !file && tried < kTries; ++tried) {
    path = prefix + fs.uniquetag() + suffix;
    willcreate(path);
    file = fs.createnew(path, status);
  }
  return file;
}

Status Fs::syncfiles(const std::vector<std::string>& paths, std::string& failed) {
  for (const std::string& path : paths) {
    Status status;
    auto file = openwrite(path, OpenMode::keep, &status);
    if (file) {
      status = file->sync();
      Status closed = file->close();
      if (status.ok) status = closed;
    }
    if (!status.ok) {
      failed = path;
      return status;
    }
  }
  return {};
}

LockAttempt Fs::trylock(const std::string&) {
  LockAttempt attempt;
  attempt.lock = std::make_unique<FileLock>();
  return attempt;
}

size_t Fs::removeowned(const std::vector<std::string>& paths) {
  size_t removed = 0;
  for (const std::string& path : paths) removed += isownedfile(path) && remove(path).ok;
  return removed;
}

}  // namespace host
