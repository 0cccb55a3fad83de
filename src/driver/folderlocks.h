// The locks that make runs on one board take turns: one lock file
// (".velkaro-lock", which stays) in every folder a run writes in. A folder
// is one lock however it is reached (two spellings, a link, a bind mount),
// and every run takes its locks in one order, so that two runs can't each
// wait for the other. A lock held by another run is waited for, up to a
// time the sysop sets.
#ifndef VELKARO_DRIVER_FOLDERLOCKS_H_
#define VELKARO_DRIVER_FOLDERLOCKS_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/outputfiles.h"
#include "host/console.h"
#include "host/fs.h"

namespace driver {

class FolderLocks {
 public:
  // A folder to lock, and the output it is locked for, as the sysop wrote
  // it: the messages name it.
  struct folder {
    std::string path;
    std::string shown;
  };

  FolderLocks(host::Fs& fs, host::Console& console) : fs_(fs), console_(console) {}
  // Locks every folder, waiting up to `wait` for each (and saying that it
  // waits); why not, when one can't be had.
  std::optional<runfailure> take(const std::vector<folder>& folders, std::chrono::seconds wait);
  // Lets go of every lock taken.
  void release() { held_.clear(); }
  // The first lock file that is no longer the file locked (removed or
  // replaced while it was held, when the run no longer keeps anyone out);
  // empty when every lock still holds.
  std::string lost() const;

 private:
  std::optional<runfailure> waitfor(const std::string& lockfile, std::chrono::seconds wait, bool& waited,
                                    host::LockAttempt& attempt);

  host::Fs& fs_;
  host::Console& console_;
  std::vector<std::pair<std::string, std::unique_ptr<host::FileLock>>> held_;  // by their lock files
};

}  // namespace driver

#endif  // VELKARO_DRIVER_FOLDERLOCKS_H_
