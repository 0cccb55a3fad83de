// Everything a run writes, and how it gets there. A run adds its whole part
// to the outputs or nothing, and runs on one board take turns:
//
// - The folders of the outputs are locked (a lock file in each) before
//   anything else; a second run waits for the first one to finish.
// - Then what a killed run left is cleared away: its temporary files, and
//   the half-done commit that its journal describes is undone.
// - The listing's part, the new-files list and DUPELST.TXT are written to
//   temporary files beside their outputs (in the folder of DUPELST.TXT for
//   an output that is a device, such as /dev/null), the lines for
//   fdsearch.ctl are kept in memory.
// - The commit writes a journal (the sizes of the listing and fdsearch.ctl,
//   which lists existed), keeps the old lists as hard links, appends the
//   part and the lines, renames the lists over the old ones, flushes every
//   file and folder to disk and removes the journal. A commit that fails
//   is undone from the journal; a stop signal after the commit has begun
//   changes nothing.
#ifndef VELKARO_DRIVER_RUNOUTPUTS_H_
#define VELKARO_DRIVER_RUNOUTPUTS_H_

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/fs.h"
#include "host/signals.h"
#include "host/textin.h"
#include "host/textout.h"
#include "listing/passes.h"
#include "web/sitewrite.h"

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
  outputfile listing, newfiles, catalogue, searchcontrol;
  std::optional<outputfile> site;  // the web site's folder, if any
  std::string boardname = {};      // heads the site's pages
};

class RunOutputs : public listing::SearchControl {
 public:
  // Stop signals are caught from here on.
  RunOutputs(host::Fs& fs, host::Console& console, host::Clock& clock, outputfiles files);
  // Removes the temporary files of a run that did not commit.
  ~RunOutputs() override;
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Refuses outputs that are one file; takes the locks, clears away what a
  // killed run left, counts the listing's lines and creates the temporary
  // files. False, after saying why, when the run can't go on.
  bool open();

  host::TextOut& listing() { return *listing_; }
  host::TextOut& newfiles() { return *newfiles_; }
  host::TextOut& catalogue() { return *catalogue_; }

  // The directory of a listed area for fdsearch.ctl; fails when the file
  // can't be opened (checked once per run).
  host::Status add(const std::string& directory) override;
  const std::string& hostpath() const override { return files_.searchcontrol.path; }

  // False, after saying so, when an output is the input `path`.
  bool distinctfrom(const std::string& path, const std::string& inputname);

  // The web site, written area by area under temporary names and put in
  // place by the commit; null without one.
  web::SiteWriter* site() { return site_ ? &*site_ : nullptr; }

  // Puts the run's part in place; false, after saying why, with every
  // output as it was.
  bool commit();

 private:
  bool makesitefolder();
  bool startsite();
  std::array<outputfile*, 4> fourfiles();
  bool refuse(const outputfile& output, const std::string& other);
  bool refuseoneoutput();
  bool takelocks();
  bool recover();
  bool countlines();
  std::unique_ptr<host::TextOut> stage(const outputfile& file, const char* role, const char* suffix,
                                       std::string& temporary, int64_t firstline);
  std::string placefor(const outputfile& file, const char* role);
  std::string journalpath();
  bool closestaged();
  bool writejournal(const std::string& journal);
  // Keeps the list's old bytes under a second name until the commit is done.
  host::Status keepold(const std::string& list);
  host::Status appendpart(std::unique_ptr<host::WritableFile> listing);
  host::Status appendsearchlines();
  host::Status putinplace(const std::string& temporary, const outputfile& target);
  host::Status publishsite();
  bool undo(const std::string& journal, const std::string& file, const host::Status& status);
  bool rollback(const std::string& journal);
  void discard();
  bool cannotopen(const outputfile& file, const std::string& tried, const host::Status& status);
  void failed(const std::string& file, const host::Status& status);
  bool isdevice(const outputfile& file);

  host::Fs& fs_;
  host::Console& console_;
  host::Clock& clock_;
  host::StopSignals signals_;
  outputfiles files_;
  std::string here_;  // the folder for the temporaries of devices
  std::vector<std::unique_ptr<host::FileLock>> locks_;
  host::TextTail tail_;
  bool listingexisted_ = false;
  std::string part_, newfilestemp_, cataloguetemp_;
  std::unique_ptr<host::TextOut> listing_, newfiles_, catalogue_;
  std::string searchtext_;
  host::TextOut searchlines_;
  std::optional<host::Status> searchwritable_;
  bool searchadded_ = false;
  // Taken when the commit begins: the journal's record of the outputs.
  int64_t listingsize_ = -1, searchsize_ = -1;
  bool searchctrlzlast_ = false;
  std::vector<std::string> temporaries_;
  std::optional<web::SiteWriter> site_;
  bool committed_ = false;
};

// Whether two host paths name one file: the same file where both exist,
// otherwise the same folder and the same name but for letter case.
bool samefile(host::Fs& fs, const std::string& a, const std::string& b);

}  // namespace driver

#endif  // VELKARO_DRIVER_RUNOUTPUTS_H_
