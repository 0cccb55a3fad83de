// What every program of the project reads first: the definition file, the
// settings it holds, and the mapping of the DOS paths it and the area
// records name to paths on this host.
#ifndef VELKARO_DRIVER_SETUP_H_
#define VELKARO_DRIVER_SETUP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/failure.h"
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
  // Whether the listing and fdsearch.ctl keep what earlier runs wrote and
  // get this run's part after it (optional key APPEND, YES by default), or
  // hold this run's part alone.
  bool append = true;
  // Whether a run that warned ends with kWarnedStatus (optional key STRICT,
  // NO by default), so that a timer shows it as failed.
  bool strict = false;
};

// The exit status of a run that wrote its outputs but warned, with STRICT YES.
inline constexpr int kWarnedStatus = 2;

// How a key of the definition file takes its value.
enum class valueform {
  word,            // the first word; what follows on the line is not read
  underscoreword,  // the first word, its "_" shown as blanks
  line,            // the rest of the line
};

// A key that velkaro reads: one row for each, which the definition file's
// check knows the keys by. A '?' at the end stands for a drive letter from
// A to Z (DRIVE_C).
// Where a key's value is shown as the board's text.
enum class shownin {
  none,   // not a text of the board
  lists,  // in the lists (and on the site), in code page 437
  site,   // on the site only, which spells it as the host spells names: as
          // UTF-8 where it is valid UTF-8 on a POSIX host, else code page 437
};

struct defkey {
  std::string_view name;
  valueform form;
  shownin text;
};
inline constexpr defkey kDefinitionKeys[] = {
    {"OUTPUT", valueform::word, shownin::none},         {"NEWFIL", valueform::word, shownin::none},
    {"FILECFG", valueform::word, shownin::none},        {"!FILEFLAGS", valueform::word, shownin::none},
    {"FILEFLAGS", valueform::word, shownin::none},      {"FILEACCESS", valueform::word, shownin::none},
    {"NEWDAYS", valueform::word, shownin::none},        {"LOSTTEXT", valueform::underscoreword, shownin::lists},
    {"DRIVE_?", valueform::word, shownin::none},        {"HTMLDIR", valueform::word, shownin::none},
    {"HTMLTITLE", valueform::line, shownin::site},       {"LOCKWAIT", valueform::word, shownin::none},
    {"APPEND", valueform::word, shownin::none},         {"STRICT", valueform::word, shownin::none},
    {"HTMLURL", valueform::word, shownin::none},        {"FILEURL_?", valueform::word, shownin::none},
    {"ZIPCOPY", valueform::word, shownin::none},
};

// The warnings about the definition file: keys velkaro doesn't read (with
// the one probably meant), keys on more than one line, words after a
// one-word value and texts in UTF-8 where code page 437 is read; each a
// warning on the console. `deffile` is the name the file was given by.
void checkdefinition(const std::string& deftext, const std::string& deffile, host::Console& console);

// The host path of the definition file `deffile`, found with the case
// rules of DOS paths (it can't name a drive: drives are named in it).
std::optional<std::string> definitionpath(host::Fs& fs, const std::string& deffile);

// The text of the definition file `deffile`, found with the case rules of
// DOS paths (it can't name a drive: drives are named in it), without the
// UTF-8 byte order mark that Windows editors put first; nullopt, with
// `failure` set, when it can't be read.
std::optional<std::string> readdefinition(host::Fs& fs, const std::string& deffile, runfailure& failure);

// Reads the settings, after the warnings of checkdefinition on `console`;
// nullopt, with `failure` set, for a missing key or a value it can't take.
std::optional<settings> readsettings(const std::string& deftext, const std::string& deffile,
                                     host::Console& console, runfailure& failure);

// DOS paths translated with the DRIVE_x keys of the definition file; a drive
// without a key is reported once on the console. Keeps references to all
// four arguments.
dos::DosPaths drivepaths(host::Fs& fs, const std::string& deftext,
                          const std::string& deffile, host::Console& console);

}  // namespace driver

#endif  // VELKARO_DRIVER_SETUP_H_
