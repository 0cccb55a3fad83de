// An area's block in the listing: the seven-line header with the area
// number, name and the header's own line number, one entry per file, and the
// summary line. On the way, new files go to the new-files list under a
// header of their own and every file gets its line in the catalogue.
#ifndef VELKARO_ENTRIES_AREABLOCK_H_
#define VELKARO_ENTRIES_AREABLOCK_H_

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "areas/arearec.h"
#include "entries/entry.h"
#include "entries/filetable.h"
#include "host/console.h"
#include "host/format.h"
#include "dos/textout.h"

namespace entries {

struct outputs {
  dos::TextOut& listing;    // its line count is the listing's line number
  dos::TextOut& newfiles;
  dos::TextOut& catalogue;  // DUPELST.TXT
};

struct totals {
  int64_t files = 0;
  host::bytetotal bytes;
  int64_t newfiles = 0;
};

// Writes the area header to `out`, in the form without a line number when it
// is for the new-files list; returns the number of lines written (7).
int writehead(dos::TextOut& out, int areanumber, const std::string& name,
              bool fornewfiles);

struct areaview {
  int areanumber;
  const areas::arearec& area;  // its filepath already ends in a backslash
  const filetable& files;      // sorted and indexed
};

// Hears of a file's entry as the listing writes it, for the forms of the
// list that are no text files (the web site): whether the file is new and
// the text of each line after the head or the indentation, as views that
// hold as long as the area's description index and the lost text.
using entryshown = std::function<void(const fileentry& file, bool isnew,
                                      const std::vector<std::string_view>& lines)>;

// `shown`, when given, hears of every file's entry.
void writearea(const areaview& area, int16_t newdays, entrycontext& context,
               outputs& out, host::Clock& clock, host::Console& console,
               totals& sums, const entryshown* shown = nullptr);

// The coarse calendar of the new-file test: 365-day years of 30-day months.
int daynumber(int year1900, int month, int day);

}  // namespace entries

#endif  // VELKARO_ENTRIES_AREABLOCK_H_
