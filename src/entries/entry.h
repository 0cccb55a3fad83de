// One file's entry in the listing or the new-files list: a line head with
// name, size, date and new-file marker, then the description laid out in a
// column of 46 characters, continued on lines indented by 32 blanks.
#ifndef VELKARO_ENTRIES_ENTRY_H_
#define VELKARO_ENTRIES_ENTRY_H_

#include <string>

#include "entries/description.h"
#include "entries/filetable.h"
#include "host/textout.h"

namespace entries {

inline constexpr char kNewMarker = '\xFB';  // the check mark of code page 437

// What every entry of an area needs besides the file itself.
struct entrycontext {
  const descfile* desc = nullptr;
  std::string losttext;  // written where a file has no description
  std::string descbuf;   // reused for every lookup
};

// Writes the entry of `entry` to `out` and returns the number of lines
// written.
int writeentry(host::TextOut& out, const fileentry& entry, char marker,
               entrycontext& context);

}  // namespace entries

#endif  // VELKARO_ENTRIES_ENTRY_H_
