#include "host/folders.h"

#include <sys/stat.h>

#include <cerrno>

namespace host {

Status makefolders(const std::string& path) {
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

}  // namespace host
