// What goes wrong in a run, as a value that the step where it went wrong
// returns and the run says.
#ifndef VELKARO_DRIVER_FAILURE_H_
#define VELKARO_DRIVER_FAILURE_H_

#include <cstdint>
#include <string>

#include "host/console.h"

namespace driver {

// Why a run can't go on: its definition file, its outputs. Every step
// returns what went wrong as such a value, and only `say`, called by the
// run, words it.
struct runfailure {
  enum class kind {
    nodefinition,    // the definition file `shown` can't be read from `path`, for `error`
    missingkey,      // the definition file `shown` lacks the key `key`
    outofrange,      // `name` for `key` in `shown` is no whole number from `count` to `process`
    badaddress,      // `name` for `key` in `shown` is no http or https address
    notyesno,        // `name` for `key` in `shown` is neither YES nor NO
    nohostpath,      // `shown` is on a drive without a host folder
    sameoutput,      // `key`'s output `shown` is one file with `name`
    runname,         // `key`'s output `shown` is named like one of the run's own files
    foreignlink,     // `key`'s output `shown` goes through the link `path`, of the user `name`
    lockbusy,        // the lock `path` is still held after `count` seconds, by process `process` (0: not told)
    journalrunning,  // the journal `path` is of a run whose commit still runs
    journalrefused,  // the journal `path` is not the run's own, for `error`
    textform,        // line `count` of the text form of the areas, `shown`, has the mistake `error`
    cannotopen,
    cannotread,
    notsite,
    othersite,  // the site's record is another user's, `name` that user
    cannotwrite,
    cannotundo,
    notcommitted,  // the run's part was not put in place: every output is as it was
  };
  kind what = kind::cannotopen;
  std::string shown = {};  // the output as the sysop named it, or a path
  std::string path = {};   // the host path that a detail line names
  std::string error = {};
  std::string name = {};  // of the file that makes a folder not the site's
  std::string key = {};   // of the output in the definition file
  int64_t count = 0;
  long process = 0;
};

// Says `failure` as the run does.
void say(host::Console& console, const runfailure& failure);

}  // namespace driver

#endif  // VELKARO_DRIVER_FAILURE_H_
