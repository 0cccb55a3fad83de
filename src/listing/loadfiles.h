// Reading an area's directory into the file table and sorting it by name.
#ifndef VELKARO_LISTING_LOADFILES_H_
#define VELKARO_LISTING_LOADFILES_H_

#include <cstdint>
#include <ctime>
#include <string>

#include "entries/filetable.h"
#include "host/fs.h"

namespace listing {

// A modification time in local time, packed as a DOS directory date; dates
// outside 1980 to 2107 are clamped to the nearest one that packs.
uint16_t packdate(std::time_t mtime);

// Fills `table` with the ordinary files of `hostdir` except "FILES.BBS".
// Beyond the table's capacity the first names in byte order are kept; the
// result is the number of files left out. An unreadable directory gives an
// empty table.
size_t loadfiles(host::Fs& fs, const std::string& hostdir,
                 entries::filetable& table);

// The directory that an area's search pattern "<filepath>*.*" looks in; an
// empty filepath gives "\*.*", the root directory.
std::string areadirectory(const std::string& filepath);

// Sorts the table by name, byte by byte as strcmp does.
void sortfiles(entries::filetable& table);

}  // namespace listing

#endif  // VELKARO_LISTING_LOADFILES_H_
