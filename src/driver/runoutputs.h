// Everything a run writes, and how it gets there. A run adds its whole part
// to the outputs or nothing, and runs on one board take turns. RunOutputs
// puts the pieces in order:
//
// - The site's folder is checked first: a run writes there only into a
//   folder that is the site's (web/sitefolder.h).
// - The folders of the outputs are locked (driver/folderlocks.h); a second
//   run waits for the first one to finish, up to LOCKWAIT.
// - Then what a killed run left is cleared away: the half-done commit that
//   its journal describes is undone (driver/journal.h), and its temporary
//   files are removed.
// - The listing's part, the new-files list, DUPELST.TXT and the site's
//   pages are written to temporary files beside their outputs (in the
//   folder of DUPELST.TXT for an output that is a device, such as
//   /dev/null), created anew under names no one can guess; the lines for
//   fdsearch.ctl are kept in memory.
// - The commit writes the journal, appends the part and the lines, puts the
//   lists and pages in place, flushes every file and folder to disk and
//   removes the journal. A commit that fails is undone from the journal; a
//   stop signal after the commit has begun changes nothing.
#ifndef VELKARO_DRIVER_RUNOUTPUTS_H_
#define VELKARO_DRIVER_RUNOUTPUTS_H_

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/folderlocks.h"
#include "driver/journal.h"
#include "driver/outputfiles.h"
#include "driver/searchlines.h"
#include "driver/stagedfile.h"
#include "host/console.h"
#include "host/fs.h"
#include "host/signals.h"
#include "dos/textin.h"
#include "dos/textout.h"
#include "listing/passes.h"
#include "web/sitewrite.h"

namespace driver {

class RunOutputs {
 public:
  // Stop signals are caught from here on.
  RunOutputs(host::Fs& fs, host::Console& console, host::Clock& clock, outputfiles files,
             std::chrono::seconds lockwait);
  // Removes the temporary files of a run that did not commit.
  ~RunOutputs();
  RunOutputs(const RunOutputs&) = delete;
  RunOutputs& operator=(const RunOutputs&) = delete;

  // Refuses outputs that are one file and a site folder that is not the
  // site's; takes the locks, clears away what a killed run left, counts the
  // listing's lines and creates the temporary files. False, after saying
  // why, when the run can't go on.
  bool open();

  dos::TextOut& listing() { return listing_.text(); }
  dos::TextOut& newfiles() { return newfiles_.text(); }
  dos::TextOut& catalogue() { return catalogue_.text(); }

  // Where the area pass adds the directories for fdsearch.ctl.
  listing::SearchControl& searchcontrol() { return search_; }

  // False, after saying so, when an output or the site's pages are one of
  // the inputs `paths` (named `inputname`, or by their paths).
  bool distinctfrom(const std::vector<std::string>& paths, const std::string& inputname = {});

  // The web site, written area by area under temporary names and put in
  // place by the commit; null without one.
  web::SiteWriter* site() { return site_ ? &*site_ : nullptr; }

  // Puts the run's part in place; false, after saying why, with every
  // output as it was.
  bool commit();

 private:
  std::vector<outputfile*> lists();
  bool checksitefolder();
  bool takelocks();
  bool recover();
  bool countlines();
  bool stage(StagedFile& staged, const outputfile& file, const char* role, const char* kind, int64_t firstline);
  std::string placefor(const outputfile& file, const char* role);
  std::string journalpath();
  bool startsite();
  bool closestaged();
  journal journalfor(std::unique_ptr<host::WritableFile>& listing);
  host::Status appendpart(std::unique_ptr<host::WritableFile> listing, const journal& record);
  host::Status syncfolders(std::string& failed);
  bool undo(const journal& record, const std::string& file, const host::Status& status);
  void discard();
  bool cannotopen(const outputfile& file, const std::string& tried, const host::Status& status);
  void failed(const std::string& file, const host::Status& status);
  bool isdevice(const outputfile& file);

  host::Fs& fs_;
  host::Console& console_;
  host::Clock& clock_;
  host::StopSignals signals_;
  outputfiles files_;
  std::chrono::seconds lockwait_;
  std::string here_;  // the folder for the temporaries of devices
  FolderLocks locks_;
  SearchLines search_;
  std::set<std::string> sitewritten_;  // the names runs wrote into the site's folder
  bool madesitefolder_ = false;       // by this run, which takes it away again if it fails
  dos::TextTail tail_;
  bool listingexisted_ = false;
  StagedFile listing_{fs_}, newfiles_{fs_}, catalogue_{fs_};
  std::optional<web::SiteWriter> site_;
  bool committed_ = false;
};

}  // namespace driver

#endif  // VELKARO_DRIVER_RUNOUTPUTS_H_
