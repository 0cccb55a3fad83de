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

bool FolderLocks::waitfor(const std::string& lockfile, std::chrono::seconds wait, bool& waited,
                          host::LockAttempt& attempt) {
  if (!attempt.busy) return true;
  if (!waited)
    console_.printf(host::tr("Ein anderer Lauf schreibt gerade diese Ausgabedateien (%s); es wird gewartet.\n"),
                    host::printable(lockfile).c_str());
  waited = true;
  attempt = fs_.lock(lockfile, wait);
  if (!attempt.busy) return true;
  if (attempt.holder > 0)
    console_.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt (von Prozess %ld); keine Ausgabedatei "
                    "wurde veraendert. Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                    host::printable(lockfile).c_str(), static_cast<long long>(wait.count()), attempt.holder);
  else
    console_.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt; keine Ausgabedatei wurde veraendert. "
                    "Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                    host::printable(lockfile).c_str(), static_cast<long long>(wait.count()));
  return false;
}

bool FolderLocks::take(const std::vector<folder>& folders, std::chrono::seconds wait) {
  // By identity, so that one folder is one lock; a folder without one
  // (missing) fails when its lock is taken, and is named then.
  std::map<std::optional<identity>, const folder*> byidentity;
  for (const folder& each : folders) byidentity.emplace(fs_.identity(each.path), &each);
  bool waited = false;
  for (const auto& [id, each] : byidentity) {
    std::string lockfile = each->path + "/" + host::kLockName;
    host::LockAttempt attempt = fs_.lock(lockfile, std::chrono::milliseconds(0));
    if (!waitfor(lockfile, wait, waited, attempt)) return false;
    if (!attempt.lock) {
      // Said of the folder: that is where the output can't go.
      console_.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"),
                      host::printable(each->shown).c_str());
      console_.detail(lockfile, attempt.status.error);
      return false;
    }
    held_.emplace_back(lockfile, std::move(attempt.lock));
  }
  return true;
}

std::string FolderLocks::lost() const {
  for (const auto& [lockfile, lock] : held_)
    if (!lock->named()) return lockfile;
  return {};
}

}  // namespace driver
