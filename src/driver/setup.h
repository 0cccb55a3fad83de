// What every program of the project reads first: the definition file, the
// settings it holds, and the mapping of the DOS paths it and the area
// records name to paths on this host.
#ifndef VELKARO_DRIVER_SETUP_H_
#define VELKARO_DRIVER_SETUP_H_

#include <cstdint>
#include <optional>
#include <string>

#include "host/console.h"
#include "dos/dospath.h"
#include "host/fs.h"
#include "web/address.h"

namespace driver {

struct settings {
  std::string output;
  std::string newfil;
  std::string filecfg;
  std::string notfileflags;
  std::string fileflags;
  uint16_t fileaccess = 0;
  int16_t newdays = 0;
  std::string losttext;
  std::optional<std::string> htmldir;  // optional: the web site's folder
  std::string htmltitle;               // optional: the board's name on the site
  // Optional: where the site (HTMLURL) and each drive's folder (FILEURL_C
  // and the like) are served.
  web::siteaddresses addresses;
  // Optional key ZIPCOPY YES: a zip of the listing and one of the
  // new-files list beside them.
  bool zipcopy = false;
  // How long a run waits for another run that holds its outputs, in
  // seconds (optional key LOCKWAIT).
  long lockwait = kDefaultLockWait;
  static constexpr long kDefaultLockWait = 1800;
};

// The host path of the definition file `deffile`, found with the case
// rules of DOS paths (it can't name a drive: drives are named in it).
std::optional<std::string> definitionpath(host::Fs& fs, const std::string& deffile);

// The text of the definition file `deffile`, found with the case rules of
// DOS paths (it can't name a drive: drives are named in it), without the
// UTF-8 byte order mark that Windows editors put first. Prints "Fehler
// defget-open" when it can't be read.
std::optional<std::string> readdefinition(host::Fs& fs, const std::string& deffile,
                                          host::Console& console);

// Reads the settings; a missing key or a number out of its range is
// reported on the console.
std::optional<settings> readsettings(const std::string& deftext,
                                     const std::string& deffile,
                                     host::Console& console);

// DOS paths translated with the DRIVE_x keys of the definition file; a drive
// without a key is reported once on the console. Keeps references to all
// four arguments.
dos::DosPaths drivepaths(host::Fs& fs, const std::string& deftext,
                          const std::string& deffile, host::Console& console);

}  // namespace driver

#endif  // VELKARO_DRIVER_SETUP_H_
