// The files a run writes, as the sysop named them and as they are found on
// this host, and the checks that keep them apart: two outputs that are one
// file would overwrite each other, an output that is one of the run's
// inputs would be destroyed, and an output named like a page of the site
// would be replaced by the page.
#ifndef VELKARO_DRIVER_OUTPUTFILES_H_
#define VELKARO_DRIVER_OUTPUTFILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "driver/failure.h"
#include "driver/setup.h"
#include "host/console.h"
#include "host/fs.h"
#include "web/address.h"

namespace driver {

// How the commit puts an output in place.
enum class commitby {
  append,   // its staged part is appended; a new one is the part renamed into place
  replace,  // its staged file takes its place (is copied into a device)
  lines,    // lines kept in memory are appended to it
};

// The rows, in the order the checks name two outputs that are one file.
// The zip copies of the lists (ZIPCOPY YES) come after their lists: the
// commit ends a list before the zip that copies it.
enum outputid : size_t {
  kFileList,
  kCatalogue,
  kNewFiles,
  kSearchControl,
  kFileListZip,
  kNewFilesZip,
  kOutputCount
};

// One row of the table of outputs: everything the run's steps (the checks,
// the locks, the staging, the journal, the sync, the recovery, the stop
// signals) need to know of an output, so that one more output is one more
// row. An output's folder is locked, and its temporary files sit beside it
// (beside a device, in the working folder as "velkaro-ROLE").
struct outputkind {
  const char* key;                       // in the definition file, or the fixed name in the working folder
  const std::string settings::*setting;  // its name in the settings; null: `key` is its name, or its list's zip name
  const char* role;    // names its temporaries beside a device
  const char* staged;  // the kind in its staged file's name; null: nothing staged
  commitby commit;
  outputid zipof = kOutputCount;  // the list it is the zip copy of; kOutputCount: none
  // A zip copy whose list is zipped once whole, read back, rather than as
  // it is written: the listing, whose contents get their line numbers
  // written over when the areas are done.
  bool readback = false;
};

inline constexpr outputkind kOutputKinds[kOutputCount] = {
    {"OUTPUT", &settings::output, "listing", "part", commitby::append},
    {"DUPELST.TXT", nullptr, "catalogue", "new", commitby::replace},
    {"NEWFIL", &settings::newfil, "newfiles", "new", commitby::replace},
    {"fdsearch.ctl", nullptr, "searchcontrol", nullptr, commitby::lines},
    {"ZIPCOPY OUTPUT", nullptr, "listingzip", "new", commitby::replace, kFileList, true},
    {"ZIPCOPY NEWFIL", nullptr, "newfileszip", "new", commitby::replace, kNewFiles},
};

// One output: its key in the definition file (or its fixed name), its name
// as the sysop wrote it, its host path and its row (kOutputCount for the
// site's folder, which has none).
struct outputfile {
  std::string key;
  std::string shown;
  std::string path;
  std::string casenote = {};  // which folders were found by letter case
  outputid id = kOutputCount;
  const outputkind& kind() const { return kOutputKinds[id]; }
};

struct outputfiles {
  // One for each row of kOutputKinds, in its order, but for the zip copies:
  // they are there with ZIPCOPY YES only, and never for a list that is a
  // device. Indexed by id for the rows before them, which are always there.
  std::vector<outputfile> each;
  std::optional<outputfile> site;  // the web site's folder, if any
  std::string boardname = {};      // heads the site's pages
  // Whether the listing and fdsearch.ctl keep what earlier runs wrote
  // (APPEND YES) or are replaced by this run's part.
  bool append = true;
  web::siteaddresses addresses = {};  // where the site and the drives' folders are served
  const outputfile& operator[](outputid id) const { return each[id]; }
  outputfile& operator[](outputid id) { return each[id]; }
};

// That `file` can't be opened: `tried` is the host path tried.
runfailure cannotopen(const outputfile& file, const std::string& tried, const host::Status& status);

// Whether two host paths name one file: the same file where both exist,
// otherwise the same folder and the same name but for letter case.
bool samefile(host::Fs& fs, const std::string& a, const std::string& b);

// Whether an output is a device (/dev/null), which several outputs may
// share and beside which nothing is created.
bool isdevice(host::Fs& fs, const outputfile& file);

// A symbolic link at an output's name or on the way to its folder that
// belongs to another user than the run's (or root), as the kernel's rule
// for sticky folders has it: a link another user planted would lead the
// run's writes into the run's user's own files.
std::optional<runfailure> linksowned(host::Fs& fs, const outputfiles& files);

// Two outputs that are one file, or one named like a page of the site or
// like one of the run's own files.
std::optional<runfailure> outputsapart(host::Fs& fs, const outputfiles& files);

// An output or a page of the site that is one of the inputs `paths`, named
// `inputname` in the message or, without one, by its path.
std::optional<runfailure> outputsapartfrom(host::Fs& fs, const outputfiles& files,
                                           const std::vector<std::string>& paths,
                                           const std::string& inputname = {});

}  // namespace driver

#endif  // VELKARO_DRIVER_OUTPUTFILES_H_
