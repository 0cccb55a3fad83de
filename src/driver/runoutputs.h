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
//   fdsearch.ctl are kept in memory, or staged like the lists when they
//   replace it (APPEND NO).
// - The commit writes the journal, appends the part and the lines, puts the
//   lists and pages in place, flushes every file and folder to disk and
//   removes the journal. A commit that fails is undone from the journal; a
//   stop signal after the commit has begun changes nothing.
#ifndef VELKARO_DRIVER_RUNOUTPUTS_H_
#define VELKARO_DRIVER_RUNOUTPUTS_H_

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/folderlocks.h"
#include "driver/journal.h"
#include "driver/outputfiles.h"
#include "driver/searchlines.h"
#include "driver/siteoutput.h"
#include "driver/stagedfile.h"
#include "dos/textin.h"
#include "entries/areablock.h"
#include "host/console.h"
#include "host/fs.h"
#include "host/heldfolders.h"
#include "host/signals.h"
#include "listing/passes.h"

namespace driver {

// What a commit did: whether the run's part is in place, and what went
// wrong in the order it did (a folder that could not be flushed after the
// commit point too).
struct commitresult {
  bool done = false;
  std::vector<runfailure> failures;
};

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
  // listing's lines and creates the temporary files. Why the run can't go
  // on, when it can't.
  std::vector<runfailure> open();

  // The three lists, as the passes write them.
  entries::outputs texts() {
    return {staged_[kFileList]->text(), staged_[kNewFiles]->text(), staged_[kCatalogue]->text()};
  }

  // Where the area pass adds the directories for fdsearch.ctl.
  listing::SearchControl& searchcontrol() { return search_; }

  // An output or the site's pages that is one of the inputs `paths` (named
  // `inputname`, or by their paths).
  std::optional<runfailure> distinctfrom(const std::vector<std::string>& paths,
                                         const std::string& inputname = {});

  // The web site, written area by area under temporary names and put in
  // place by the commit; null without one.
  entries::AreaSink* site() { return site_.sink(); }

  // Puts the run's part in place; when it can't, every output stays as it
  // was.
  commitresult commit();

 private:
  // Checks the outputs and the site's folder, holds the folders written in
  // and locks them.
  std::optional<runfailure> takefolders();
  // Holds the folders written in, once they are known to be the outputs'.
  std::optional<runfailure> holdfolders();
  // Counts the listing's lines, creates the staged files and begins the
  // site, under the locks.
  std::optional<runfailure> stageall();
  std::optional<runfailure> stage(const outputfile& file, int64_t firstline);
  std::vector<runfailure> closestaged();
  // The zip that `list`'s bytes go to as they are written; null for none,
  // or for one that reads the list back.
  dos::ZipCopy* streamedzip(const outputfile& list);
  // Adds the bytes of the staged `list`, now whole, to its zip copy `zip`.
  host::Status zipstaged(StagedFile& list, dos::ZipCopy& zip);
  // How the commit puts `file` in place in this run: with APPEND NO the
  // lines of fdsearch.ctl are staged and replace it, as the lists do.
  commitby commitof(const outputfile& file) const;
  // The kind in the name of `file`'s staged file; null: nothing staged.
  const char* stagedkind(const outputfile& file) const;
  // Whether the part of `file` is the whole file, renamed into place: an
  // output appended to that is new (or replaced, APPEND NO) and no device.
  bool partrenamed(const outputfile& file);
  // The outputs that the commit renames into place, each with its staged
  // file.
  std::vector<std::pair<const outputfile*, StagedFile*>> renamedlists();
  std::optional<runfailure> syncstaged();
  journal journalfor(const std::vector<std::unique_ptr<host::WritableFile>>& appendto);
  commitresult putinplace(journal record, std::vector<std::unique_ptr<host::WritableFile>> appendto);
  commitresult undo(const journal& record, const std::string& file, const host::Status& status);
  void discard();

  // The folders written in, held from `open` on: every file in them is
  // reached through them.
  host::HeldFolders fs_;
  host::Console& console_;
  host::Clock& clock_;
  host::StopSignals signals_;
  outputfiles files_;
  std::chrono::seconds lockwait_;
  std::string here_;  // the folder for the temporaries of devices
  FolderLocks locks_;
  SearchLines search_;
  SiteOutput site_{fs_, files_.site};
  dos::TextTail tail_;
  bool listingexisted_ = false;
  // By the outputs' rows, null where nothing is staged.
  std::vector<std::unique_ptr<StagedFile>> staged_;
  std::unique_ptr<host::FileLock> journallock_;  // held while the journal is there
  bool committed_ = false;
};

}  // namespace driver

#endif  // VELKARO_DRIVER_RUNOUTPUTS_H_
