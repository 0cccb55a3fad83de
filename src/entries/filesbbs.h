// The lines of an area's description file (FILES.BBS) as the board's DOS
// programs read them. The index, the lookup, the entry layout and
// velkaro-areas check all take their rules from here, so that what check
// says about a line is what the listing does with it.
//
// The file is read as a DOS text stream: CRs dropped, Ctrl-Z ends it, at
// most kDescLine characters per read (the rest of a longer line comes as a
// piece of its own), each piece taken up to its first NUL.
#ifndef VELKARO_ENTRIES_FILESBBS_H_
#define VELKARO_ENTRIES_FILESBBS_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "host/cstring.h"

namespace entries {

// The most characters of one read, and so of one line.
inline constexpr size_t kDescLine = 255;
// The most characters of one description text; the rest is cut.
inline constexpr size_t kDescCapacity = 3999;

// An entry line begins with the file's name and a blank. Its token (the text
// before the first blank) is taken for a name only when DOS could have it:
// not empty, at most 12 characters, and at most 8 without a dot.
bool dosname(std::string_view token);
// The name that an entry line gives; nullopt for a line that names no file.
std::optional<std::string_view> entrylinename(std::string_view piece);

// What a continuation line adds to the description above it: `rest`, after
// 18 blanks when `indented` (the layout drops them again). A continuation
// line starts with 13 blanks (kept whole), with " +", or with "+" or "!" in
// the first column; any other line ends the description.
struct continuation {
  bool indented;
  std::string_view rest;
};
std::optional<continuation> continuationof(std::string_view piece);
inline constexpr std::string_view kContinuationIndent = "                  ";  // 18 blanks
inline constexpr const char* kContinuationRule =
    "a continuation line starts with 13 blanks, a blank and '+', or '+' or '!'";

// A download counter such as "[03]" between the name and the description:
// exactly four characters from "[" to "]".
inline constexpr size_t kCounterSize = 4;
inline bool startscounter(std::string_view text) {
  return text.size() >= kCounterSize && text[0] == '[' && text[kCounterSize - 1] == ']';
}

// A piece as the reads see it: cut at its first NUL.
using host::cstring;

}  // namespace entries

#endif  // VELKARO_ENTRIES_FILESBBS_H_
