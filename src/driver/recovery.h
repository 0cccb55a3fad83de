// What a run clears away before it writes anything: the half-done commit
// of a run that was killed, undone from its journal, and the temporary
// files that killed runs left. Only what is the run's own: a journal that
// another user planted, that is a link or that names other files is
// refused, and a leftover is removed only when it is a file of the run's
// user with the name of one of its outputs.
#ifndef VELKARO_DRIVER_RECOVERY_H_
#define VELKARO_DRIVER_RECOVERY_H_

#include <string>
#include <vector>

#include "driver/journal.h"
#include "driver/outputfiles.h"
#include "host/console.h"
#include "host/fs.h"

namespace driver {

// A run's files by their host paths.
struct runfiles {
  std::string journal;
  std::vector<std::string> appended;     // the listing, fdsearch.ctl
  std::vector<std::string> replaced;     // the lists, where they are files
  std::vector<std::string> temporaries;  // the names whose temporary files are the run's
  std::string sitefolder;                // empty without a site
};

// Whether `record` names only the run's files and their temporary files,
// with sizes that the appended files still have.
bool belongstorun(host::Fs& fs, const journal& record, const runfiles& files);

// Undoes the commit of a killed run if its journal is there, after saying
// so, and removes the leftovers; why not, when the journal is not the run's
// own or can't be undone.
std::vector<runfailure> recover(host::Fs& fs, host::Console& console, const runfiles& files);

// Undoes `record` and removes its journal; each file that couldn't be
// mended, when some couldn't (the journal then stays for the next run).
std::vector<runfailure> undoandforget(host::Fs& fs, const journal& record, const std::string& journalpath);

// What an append may change in a file: its size (-1: missing) and whether
// its last byte is a Ctrl-Z.
appendedfile stateof(host::Fs& fs, const std::string& path);

}  // namespace driver

#endif  // VELKARO_DRIVER_RECOVERY_H_
