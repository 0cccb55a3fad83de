// The journal of a commit: what the next run needs to undo a commit that a
// crash or a kill cut short. It is written whole under a temporary name,
// flushed and renamed into place before the commit changes anything, so a
// journal that is there is complete; it goes when the commit is done.
//
// A commit appends to two files (the listing and fdsearch.ctl) and replaces
// or removes others (the lists, the site's pages and its record). Before a
// file is replaced its old bytes get a second name, its backup; a page that
// goes is renamed to its backup. Undoing puts every backup back, removes
// what the commit created, and cuts the appended files to their old sizes.
//
// The text form, one line a file, paths with %XX for blanks, control bytes
// and '%':
//
//   velkaro journal 2
//   append SIZE CTRLZ PATH          SIZE -1: the file did not exist
//   replace TARGET STAGED BACKUP    STAGED - : removed; BACKUP - : it did not exist
//   end
#ifndef VELKARO_DRIVER_JOURNAL_H_
#define VELKARO_DRIVER_JOURNAL_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/fs.h"

namespace driver {

// A file the commit appends to, as it was before.
struct appendedfile {
  std::string path;
  int64_t size = -1;       // -1: the commit creates it
  bool ctrlzlast = false;  // its last byte was a Ctrl-Z, which the append removes
};

// A file the commit replaces with `staged`, or removes when `staged` is
// empty; its old bytes are kept as `backup`, empty when it did not exist.
struct replacedfile {
  std::string target;
  std::string staged;
  std::string backup;
};

// `target` to be replaced by `staged` (removed when empty), with a backup
// name where it is a file now.
replacedfile replacement(host::Fs& fs, const std::string& target, const std::string& staged);

// Replaced files that a journal does not hold but has made, one at a
// time, when it needs them: the thousands of pages of a site, whose names
// their writer holds already (make bench: the 30,000 areas with the web
// site, its peak memory).
class replacedsource {
 public:
  virtual size_t size() const = 0;
  virtual replacedfile at(size_t index) const = 0;

 protected:
  ~replacedsource() = default;
};

struct journal {
  std::vector<appendedfile> appended;
  std::vector<replacedfile> replaced;  // in the order the commit puts them in place
  const replacedsource* more = nullptr;  // put in place after `replaced`; it must outlive the journal
};

// Nullopt unless `text` is a whole journal.
std::optional<journal> parsejournal(std::string_view text);

// Writes the journal at `path`: under a temporary name, flushed, renamed
// into place, the folder flushed. The journal is locked from its creation
// on by `held`, which the run keeps until the journal is gone, so that no
// other run undoes a commit still under way (should a folder's lock file
// have been removed, which lets a second run in).
host::Status writejournal(host::Fs& fs, const std::string& path, const journal& record,
                          std::unique_ptr<host::FileLock>& held);

// Keeps the old bytes of every replaced file that exists under its backup
// name (a hard link, or a copy where the file system has none; a removed
// file is renamed), then puts the staged files in place in their order.
// Fails with the file concerned in `failed`.
host::Status replacefiles(host::Fs& fs, const journal& record, std::string& failed);

// Undoes whatever part of the commit described by `record` was done:
// appended files cut to their old sizes, backups put back, files the commit
// created removed. Calls `report` with every file that could not be mended;
// true when all were.
bool undojournal(host::Fs& fs, const journal& record,
                 const std::function<void(const std::string&, const host::Status&)>& report);

// Removes the backups of a commit that is done, whose journal is spent.
void dropbackups(host::Fs& fs, const journal& record);

// Copies what `from` reads into the file `to`, created or emptied first.
host::Status copyfile(host::Fs& fs, host::SequentialFile& from, const std::string& to);
// Appends what `from` reads to `to`; `name` names `from` in a read error.
host::Status appendfile(host::SequentialFile& from, host::WritableFile& to, const std::string& name);

}  // namespace driver

#endif  // VELKARO_DRIVER_JOURNAL_H_
