// An area's block in the listing: the seven-line header with the area
// number, name and the header's own line number, one entry per file, and the
// summary line. On the way, new files go to the new-files list under a
// header of their own and every file gets its line in the catalogue.
#ifndef VELKARO_ENTRIES_AREABLOCK_H_
#define VELKARO_ENTRIES_AREABLOCK_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "areas/arearec.h"
#include "entries/entry.h"
#include "entries/filetable.h"
#include "host/console.h"
#include "host/format.h"
#include "host/fs.h"
#include "dos/textout.h"

namespace entries {

struct outputs {
  dos::TextOut& filelist;   // its line count is the listing's line number
  dos::TextOut& newfiles;
  dos::TextOut& catalogue;  // DUPELST.TXT
};

// What an area or a run lists: files, bytes and new files.
struct tally {
  int64_t files = 0;
  host::bytetotal bytes;
  int64_t newfiles = 0;
  int64_t lost = 0;  // files whose entry begins with the lost text
  void add(const tally& more) {
    files += more.files;
    bytes.add(more.bytes);
    newfiles += more.newfiles;
    lost += more.lost;
  }
};

// Writes the area header to `out`, in the form without a line number when it
// is for the new-files list; returns the number of lines written (7).
int writehead(dos::TextOut& out, int areanumber, const std::string& name,
              bool fornewfiles);

struct areaview {
  int areanumber;
  const areas::arearec& area;  // its filepath already ends in a backslash
  const filetable& files;      // sorted and indexed
  std::string_view folder = {};  // the host folder the files were read from; empty for none
};

// Another form of the list, written area by area as the listing is (the
// web site): it hears of each listed area and of every file's entry in it.
class AreaSink {
 public:
  virtual ~AreaSink() = default;
  // Whether the folder of an area, `directory` on the host, can't be
  // listed: this form's own folder is it, holds it or lies in it.
  virtual bool overlaps(const std::string& directory) = 0;
  // `name` and `dospath` as the area record has them; `folder` is the host
  // folder its files were read from, empty when it has none.
  virtual void beginarea(int areanumber, const std::string& name, const std::string& dospath,
                         std::string_view folder) = 0;
  // Whether the file is new and the text of each line after the head or
  // the indentation, as views that hold as long as the area's description
  // index and the lost text.
  virtual void entry(const fileentry& file, bool isnew, const std::vector<std::string_view>& lines) = 0;
  virtual host::Status endarea() = 0;
};

// What writing an area's block needs besides the area.
struct blockcontext {
  int16_t newdays;
  entrycontext& text;
  outputs& out;
  host::Clock& clock;
  host::Console& console;
  tally& sums;           // the area's figures are added
  AreaSink* sink = nullptr;  // when given, hears of the area and every entry
};

// Writes the area's block and tells the sink of it; the sink's status.
host::Status writearea(const areaview& area, blockcontext& with);

// The coarse calendar of the new-file test: 365-day years of 30-day months.
int daynumber(int year1900, int month, int day);

}  // namespace entries

#endif  // VELKARO_ENTRIES_AREABLOCK_H_
