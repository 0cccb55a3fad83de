#include "driver/folderlocks.h"

#include <algorithm>
#include <map>
#include <optional>

#include "host/messages.h"
#include "host/runnames.h"

namespace driver {

namespace {

using identity = std::pair<uint64_t, uint64_t>;

}  // namespace

std::optional<runfailure> FolderLocks::waitfor(const std::string& lockfile, std::chrono::seconds wait,
                                               bool& waited, host::LockAttempt& attempt) {
  if (!attempt.busy) return std::nullopt;
  if (!waited)
    console_.printf(host::tr("Ein anderer Lauf schreibt gerade diese Ausgabedateien (%s); es wird gewartet.\n"),
                    host::printable(lockfile).c_str());
  waited = true;
  attempt = fs_.lock(lockfile, wait);
  if (!attempt.busy) return std::nullopt;
  runfailure busy{runfailure::kind::lockbusy, "", lockfile, ""};
  busy.count = wait.count();
  busy.process = attempt.holder;
  return busy;
}

std::optional<runfailure> FolderLocks::take(const std::vector<folder>& folders, std::chrono::seconds wait) {
  // By identity, so that one folder is one lock; a folder without one
  // (missing) fails when its lock is taken, and is named then.
  std::map<std::optional<identity>, const folder*> byidentity;
  for (const folder& each : folders) byidentity.emplace(fs_.identity(each.path), &each);
  bool waited = false;
  for (const auto& [id, each] : byidentity) {
    std::string lockfile = each->path + "/" + host::kLockName;
    host::LockAttempt attempt = fs_.lock(lockfile, std::chrono::milliseconds(0));
    if (std::optional<runfailure> busy = waitfor(lockfile, wait, waited, attempt)) return busy;
    // Said of the folder: that is where the output can't go.
    if (!attempt.lock) return runfailure{runfailure::kind::cannotopen, each->shown, lockfile, attempt.status.error};
    held_.emplace_back(lockfile, std::move(attempt.lock));
  }
  return std::nullopt;
}

std::string FolderLocks::lost() const {
  for (const auto& [lockfile, lock] : held_)
    if (!lock->named()) return lockfile;
  return {};
}

}  // namespace driver
