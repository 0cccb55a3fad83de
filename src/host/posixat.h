// The POSIX calls of the host's file system, each relative to an open
// folder (`dirfd`), or to the current folder with AT_FDCWD for a whole path:
// `HostFs` calls them with paths, a held `Folder` with names in it. Inside
// the host folder only.
#ifndef VELKARO_HOST_POSIXAT_H_
#define VELKARO_HOST_POSIXAT_H_

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/fs.h"

namespace host::posix {

// Whether the last name is followed when it is a link: a path as the sysop
// wrote it (a device, a link of the sysop's) is; a name in a held folder
// never is.
enum class last { follow, nofollow };

std::string username(uid_t uid);

std::unique_ptr<SequentialFile> openread(int dirfd, const std::string& name, last how, Status* status);
std::unique_ptr<WritableFile> openwrite(int dirfd, const std::string& name, OpenMode mode, last how, Status* status);
std::unique_ptr<WritableFile> createnew(int dirfd, const std::string& name, Status* status);
std::unique_ptr<SequentialFile> openowned(int dirfd, const std::string& name, Status* status);
bool isownedfile(int dirfd, const std::string& name);
FileKind kind(int dirfd, const std::string& name, last how);
std::optional<fileid> identity(int dirfd, const std::string& name, last how);
// `folder` is the name's folder, relative to `dirfd` as well.
Status canwrite(int dirfd, const std::string& name, const std::string& folder, last how);
LockAttempt lock(int dirfd, const std::string& name, std::chrono::milliseconds wait);
LockAttempt trylock(int dirfd, const std::string& name);
Status syncfd(int fd);
// Both on a few of `threads` at once.
Status syncfiles(Threads& threads, int dirfd, const std::vector<std::string>& names, std::string& failed);
size_t removeowned(Threads& threads, int dirfd, const std::vector<std::string>& names);
// Every name but "." and ".." in the folder `name` (".": `dirfd` itself).
std::vector<std::string> listnames(int dirfd, const std::string& name);
// Flushes the entries of the folder `name` (".": `dirfd` itself) to disk.
Status syncfolder(int dirfd, const std::string& name);
Status fromcall(int result);

// Runs `work(i)` for every i below `count` on a few threads at once: calls
// that wait for the disk, asked for together, let the file system serve
// them together instead of one after the other (make bench: the board of
// 120,000 files with the web site, every page new, whose pages are synced
// and their backups removed so).
void inparallel(Threads& threads, size_t count, const std::function<void(size_t)>& work);

}  // namespace host::posix

#endif  // VELKARO_HOST_POSIXAT_H_
