// The files a run writes, as the sysop named them and as they are found on
// this host, and the checks that keep them apart: two outputs that are one
// file would overwrite each other, an output that is one of the run's
// inputs would be destroyed, and an output named like a page of the site
// would be replaced by the page.
#ifndef VELKARO_DRIVER_OUTPUTFILES_H_
#define VELKARO_DRIVER_OUTPUTFILES_H_

#include <optional>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/fs.h"
#include "web/address.h"

namespace driver {

// One output: its key in the definition file (or its fixed name), its name
// as the sysop wrote it, and its host path.
struct outputfile {
  std::string key;
  std::string shown;
  std::string path;
  std::string casenote = {};  // which folders were found by letter case
};

struct outputfiles {
  outputfile filelist, newfiles, catalogue, searchcontrol;
  std::optional<outputfile> site;  // the web site's folder, if any
  std::string boardname = {};      // heads the site's pages
  // Whether the listing and fdsearch.ctl keep what earlier runs wrote
  // (APPEND YES) or are replaced by this run's part.
  bool append = true;
  web::siteaddresses addresses = {};  // where the site and the drives' folders are served
};

// Why a run can't open or commit its outputs, for the run to say. A
// failure that its step has said already (the locks, the recovery, outputs
// that are one file) says nothing more.
struct outputfailure {
  // othersite: the site's record is another user's, `name` that user.
  enum class kind { said, cannotopen, cannotread, notsite, othersite, cannotwrite, cannotundo };
  kind what = kind::said;
  std::string shown;  // the output as the sysop named it, or a path
  std::string path;   // the host path that a detail line names
  std::string error;
  std::string name = {};  // of the file that makes a folder not the site's
};

// That `file` can't be opened: `tried` is the host path tried.
outputfailure cannotopen(const outputfile& file, const std::string& tried, const host::Status& status);

// Whether two host paths name one file: the same file where both exist,
// otherwise the same folder and the same name but for letter case.
bool samefile(host::Fs& fs, const std::string& a, const std::string& b);

// Whether an output is a device (/dev/null), which several outputs may
// share and beside which nothing is created.
bool isdevice(host::Fs& fs, const outputfile& file);

// False, after saying which, when two outputs are one file or one is named
// like a page of the site.
bool outputsapart(host::Fs& fs, host::Console& console, const outputfiles& files);

// False, after saying which, when an output or a page of the site is one of
// the inputs `paths`, named `inputname` in the message or, without one, by
// its path.
bool outputsapartfrom(host::Fs& fs, host::Console& console, const outputfiles& files,
                      const std::vector<std::string>& paths, const std::string& inputname = {});

}  // namespace driver

#endif  // VELKARO_DRIVER_OUTPUTFILES_H_
