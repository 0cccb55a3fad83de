// The text form of the area file (FILECFG.PRO) that velkaro-areas builds the
// binary file from and dumps it back to. One block of "key value" lines per
// area record, in file order, blocks separated by blank lines, "#" starting
// a comment line:
//
//   name      Spiele
//   listpath  C:\BBS\GAMES\FILES.BBS
//   filepath  C:\BBS\GAMES
//   level     10
//   flags     AB
//   reserved  000102...   (40 hex digits: bytes 246 to 265, when not zero)
//
// An empty slot is a block with the line "empty" in place of "name". The
// text is bytes: names and paths are code page 437 as they stand in the
// records. A value that has blanks at either end, control characters or a
// leading double quote is written in double quotes, with \\, \" and \xHH as
// escapes.
#ifndef VELKARO_AREAS_TEXTFORM_H_
#define VELKARO_AREAS_TEXTFORM_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "areas/arearec.h"
#include "host/fs.h"

namespace areas {

struct sourceerror {
  int line = 0;
  std::string message;
};

struct parsedsource {
  std::vector<arearec> records;
  std::optional<sourceerror> error;  // the first error; records are then incomplete
};

parsedsource parsesource(std::string_view text);

// The records of a source in UTF-8, as `build` reads it; an error's message
// is UTF-8 too.
parsedsource parseutf8source(std::string_view text);

// The text form when FILECFG names it in place of the area file: the whole
// text, told apart by having no NUL byte, which the records of an area
// file hold (a name or path shorter than its 80 bytes ends in one).
// nullopt for an area file, an empty file (no records in either form) and
// a file that can't be read: the passes read those as they read any area
// file.
std::optional<std::string> readtextform(host::Fs& fs, const std::string& path);

// The source text of the records; parsesource gives them back unchanged.
std::string writesource(const std::vector<arearec>& records);

// The flag letters set in `flags`, "A" to "Z" then "1" to "6"; "-" for none.
std::string flagletters(uint32_t flags);

}  // namespace areas

#endif  // VELKARO_AREAS_TEXTFORM_H_
