#include "host/fs.h"

#include <cerrno>
#include <cstring>
#if !defined(_WIN32)
#include <locale.h>
#endif

#include "host/readpieces.h"

namespace host {

Status Status::fromerrno(int err) {
#if defined(_WIN32)
  return failure(std::strerror(err));
#else
  // The C locale's words whatever the messages' language: the German
  // messages have always carried them, and scripts read them.
  static const locale_t kC = newlocale(LC_ALL_MASK, "C", locale_t{});
  return failure(strerror_l(err, kC));
#endif
}

std::string folderof(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t root = kDriveLetters && path.size() > 2 && path[1] == ':' ? 2 : 0;
  return slash == root ? path.substr(0, root + 1) : path.substr(0, slash);
}

Status MemoryFile::append(std::string_view data) {
  data_->append(data);
  return {};
}

Status MemoryFile::writeat(uint64_t offset, std::string_view data) {
  size_t at = static_cast<size_t>(offset);
  if (data_->size() < at + data.size()) data_->resize(at + data.size());
  data_->replace(at, data.size(), data);
  return {};
}

Status MemoryFile::truncate(uint64_t size) {
  data_->resize(static_cast<size_t>(size));
  return {};
}

std::optional<std::string> readall(Fs& fs, const std::string& path, Status* status) {
  auto file = fs.openread(path, status);
  if (!file) return std::nullopt;
  std::string data;
  bool read = readpieces(*file, [&](std::string_view piece) {
    data.append(piece);
    return true;
  });
  if (read) return data;
  if (status) *status = Status::fromerrno(errno);
  return std::nullopt;
}

Status syncfiles(Fs& fs, const std::vector<std::string>& paths, std::string& failed) {
  for (const std::string& path : paths) {
    Status status;
    auto file = fs.openwrite(path, OpenMode::keep, &status);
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

}  // namespace host
