// A file's entry as the listing shows it, taken apart into its lines, for
// the forms of the list that are no text files (the web site). It is the
// listing's own entry, written by the same code, so the description lookup,
// the download counter, the lost text and the line breaks are the same.
#ifndef VELKARO_ENTRIES_SHOWNENTRY_H_
#define VELKARO_ENTRIES_SHOWNENTRY_H_

#include <string>
#include <vector>

#include "entries/entry.h"
#include "entries/filetable.h"
#include "host/textout.h"

namespace entries {

struct shownentry {
  const fileentry* file = nullptr;
  bool isnew = false;
  // The text after the line head and on the lines below it, without their
  // indentation of 32 blanks.
  std::vector<std::string> lines;
};

// Takes entries apart, one stream used for all the entries of an area.
class EntryLines {
 public:
  EntryLines();
  // `marker` is the new-file marker chosen for the listing.
  shownentry take(const fileentry& file, char marker, entrycontext& context);

 private:
  std::string text_;
  host::TextOut out_;
};

}  // namespace entries

#endif  // VELKARO_ENTRIES_SHOWNENTRY_H_
