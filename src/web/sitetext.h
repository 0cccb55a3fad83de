// The pieces of text that the pages, files.json and the feed all write:
// dates, numbers, the areas' titles, and the room a file's row takes.
#ifndef VELKARO_WEB_SITETEXT_H_
#define VELKARO_WEB_SITETEXT_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/format.h"
#include "web/site.h"

namespace web {

// The rows of the files are most of a site's bytes: each is written
// through a pointer into room made for the most it can take, rather than
// appended piece by piece with a check of the room for each (make bench:
// the board of 120,000 files with the web site, every page new).
template <size_t N>
char* put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

inline constexpr size_t kDateRoom = 3 * host::kNumberChars;
inline constexpr size_t kSizeRoom = 128;

// "2024-05-03"; a packed date keeps its month 0 and its day 0.
char* putdate(char* at, const sitedate& date);
std::string isodate(const sitedate& date);

std::string number(int64_t value);
std::string number(const host::bytetotal& value);

// A name of blanks alone would give an empty heading or link.
bool named(const std::string& name);

// "Area 7: Name", escaped.
std::string areatitle(int number, const std::string& name);

// The most bytes the row of `file` takes in a page or in files.json: its
// texts escaped at the most, its numbers, and the fixed text.
size_t rowroom(const sitefile& file);

}  // namespace web

#endif  // VELKARO_WEB_SITETEXT_H_
