// Reading an area's directory into the file table and sorting it by name.
#ifndef VELKARO_LISTING_LOADFILES_H_
#define VELKARO_LISTING_LOADFILES_H_

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "entries/filetable.h"
#include "host/fs.h"
#include "host/localdays.h"

namespace listing {

// A modification time in local time, packed as a DOS directory date; dates
// outside 1980 to 2107 are clamped to the nearest one that packs. `days`
// serves every date of a run.
uint16_t packdate(host::LocalDays& days, std::time_t mtime);

// The files of a directory that the listing leaves out.
struct leftout {
  // Names with a control byte (below 0x20, or 0x7F): a line end would split
  // their catalogue line, a Ctrl-Z hide the rest of the listing from DOS
  // readers. Names that the host can't spell in code page 437 join them,
  // spelled with 0x7F (host::DirEntry).
  std::vector<std::string> unservable;
  size_t overflow = 0;                 // files beyond the table's capacity
  std::vector<std::string> overflown;  // their names, in byte order, when asked for
  bool unreadable = false;             // the directory couldn't be read
};

// Fills `table` with the ordinary files of `hostdir` except "FILES.BBS",
// names with control bytes and names the host can't spell. Beyond the
// table's capacity the first names in byte order are kept, and the others
// only counted unless `namesbeyond` asks for their names too. An unreadable
// directory gives an empty table.
leftout loadfiles(host::Fs& fs, const std::string& hostdir, entries::filetable& table, host::LocalDays& days,
                  bool namesbeyond = false);

// The two halves of `loadfiles`: the host's list of the directory (nullopt
// when it can't be read), and that list made the table, dates in local time.
std::optional<host::FileList> listdirectory(host::Fs& fs, const std::string& hostdir, bool namesbeyond = false);
leftout intotable(std::optional<host::FileList> listed, entries::filetable& table, host::LocalDays& days);

// The directory that an area's search pattern "<filepath>*.*" looks in; an
// empty filepath gives "\*.*", the root directory.
std::string areadirectory(const std::string& filepath);

// Sorts the table by name, byte by byte as strcmp does.
void sortfiles(entries::filetable& table);

}  // namespace listing

#endif  // VELKARO_LISTING_LOADFILES_H_
