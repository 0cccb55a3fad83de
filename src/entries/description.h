// The description file of an area (FILES.BBS): an entry line per file that
// begins with the file's name, continued by lines that begin with 13 blanks,
// with " +", or with "+" or "!" in the first column. The file is read once
// per area into memory; the index and every lookup work on that copy with
// the rules of a DOS text stream (CRs dropped, Ctrl-Z ends the file, at most
// 255 characters per read, positions as byte offsets).
#ifndef VELKARO_ENTRIES_DESCRIPTION_H_
#define VELKARO_ENTRIES_DESCRIPTION_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "entries/filetable.h"
#include "host/fs.h"

namespace entries {

// The most characters of one description text.
inline constexpr size_t kDescCapacity = 3999;
// The most characters of one line read.
inline constexpr size_t kDescLine = 255;

// For a set of file names, where the first line piece of a text that starts
// with each of them begins. Filled in one pass over the pieces in order.
class namestarts {
 public:
  // Starts over with the names of `table`, none of them seen yet. A table
  // that isn't sorted by name leaves the set empty.
  void reset(const filetable& table);
  void clear();
  // Notes `position` for every name that `piece` starts with and that has
  // no position yet.
  void note(std::string_view piece, int64_t position);
  // The position noted for `name`, -1 when no piece started with it, or
  // nullopt when `name` isn't in the set.
  std::optional<int64_t> find(std::string_view name) const;

 private:
  std::vector<std::string> names_;  // sorted byte-wise
  std::vector<int64_t> firsts_;     // per name, -1 until noted
  size_t unseen_ = 0;
};

class descfile {
 public:
  // Reads the file at `hostpath`; an unreadable one leaves the area without
  // descriptions.
  void load(host::Fs& fs, const std::string& hostpath);
  void loadtext(std::string raw);
  void clear();
  bool readable() const { return readable_; }
  std::string_view raw() const { return raw_; }
  // What a text stream reads of the file: the bytes before any Ctrl-Z.
  std::string_view text() const { return std::string_view(raw_).substr(0, textsize_); }
  // The first pieces of the text that start with the names of the table
  // last indexed. Derived from the text alone, like a cache, so the index
  // fills it in through a const descfile; a new text empties it.
  namestarts& firstpieces() const { return firstpieces_; }

 private:
  void settext(std::string raw, bool readable);

  std::string raw_;
  size_t textsize_ = 0;
  bool readable_ = false;
  mutable namestarts firstpieces_;
};

// Sets `descpos` of every entry of the sorted table whose name starts an
// entry line. On the way it notes in `desc` the first piece that starts with
// each name, which spares `getdesc` the scan from the start of the text for
// the files that have no `descpos`.
void indexdesc(const descfile& desc, filetable& table);

// Collects the description text of `name` into `descbuf`, searching from
// `descpos`; false when none was found. The search reads the text piece by
// piece from `descpos` (from the start when it is 0 or less): a piece that
// starts with `name` replaces the text collected so far; after one, a
// continuation piece (13 blanks, " +", "+" or "!" first) is appended and
// any other piece ends the search.
bool getdesc(std::string& descbuf, const std::string& name, int64_t descpos,
             const descfile& desc);

// A line read as the C string it was: cut at its first NUL.
inline std::string_view cstring(std::string_view line) {
  return line.substr(0, line.find('\0'));
}

}  // namespace entries

#endif  // VELKARO_ENTRIES_DESCRIPTION_H_
