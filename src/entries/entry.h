// One file's entry in the listing or the new-files list: a line head with
// name, size, date and new-file marker, then the description laid out in a
// column of 46 characters, continued on lines indented by 32 blanks.
#ifndef VELKARO_ENTRIES_ENTRY_H_
#define VELKARO_ENTRIES_ENTRY_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/description.h"
#include "entries/filetable.h"
#include "dos/textout.h"

namespace entries {

inline constexpr char kNewMarker = '\xFB';  // the check mark of code page 437

// What every entry of an area needs besides the file itself.
struct entrycontext {
  const descindex* desc = nullptr;  // the area's description texts
  std::string losttext;              // written where a file has no description
};

// What writing an entry did: the lines it wrote, and whether its first
// line is the lost text (the file has no description, or one whose first
// line is empty), told by the layout itself: a second lookup of the text to
// count the files without one cost the run on the board of 120,000 files of
// `make bench` 4% of its instructions.
struct entrywritten {
  int lines = 0;
  bool lost = false;
};

// Writes the entry of `entry` to `out`. `lines`, when given, gets the text
// of each line after the head or the indentation, as views into the
// description text or the lost text.
entrywritten writeentry(dos::TextOut& out, const fileentry& entry, char marker,
                        entrycontext& context, std::vector<std::string_view>* lines = nullptr);

// Those lines alone, as the entry would write them.
std::vector<std::string_view> entrylines(const fileentry& entry, entrycontext& context);

}  // namespace entries

#endif  // VELKARO_ENTRIES_ENTRY_H_
