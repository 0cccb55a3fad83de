// The description file of an area (FILES.BBS): an entry line per file that
// begins with the file's name, continued by lines that begin with 13 blanks,
// with " +", or with "+" or "!" in the first column. The file is read once
// per area into memory; the index and every lookup work on that copy with
// the rules of a DOS text stream (CRs dropped, Ctrl-Z ends the file, at most
// 255 characters per read, positions as byte offsets).
#ifndef VELKARO_ENTRIES_DESCRIPTION_H_
#define VELKARO_ENTRIES_DESCRIPTION_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "entries/filetable.h"
#include "host/fs.h"

namespace entries {

// The most characters of one description text.
inline constexpr size_t kDescCapacity = 3999;
// The most characters of one line read.
inline constexpr size_t kDescLine = 255;

class descfile {
 public:
  // Reads the file at `hostpath`; an unreadable one leaves the area without
  // descriptions.
  void load(host::Fs& fs, const std::string& hostpath);
  void loadtext(std::string raw);
  void clear();
  bool readable() const { return readable_; }
  std::string_view raw() const { return raw_; }

 private:
  std::string raw_;
  bool readable_ = false;
};

// Sets `descpos` of every entry of the sorted table whose name starts an
// entry line.
void indexdesc(const descfile& desc, filetable& table);

// Collects the description text of `name` into `descbuf`, searching from
// `descpos`; false when none was found.
bool getdesc(std::string& descbuf, const std::string& name, int64_t descpos,
             const descfile& desc);

// A line read as the C string it was: cut at its first NUL.
inline std::string_view cstring(std::string_view line) {
  return line.substr(0, line.find('\0'));
}

}  // namespace entries

#endif  // VELKARO_ENTRIES_DESCRIPTION_H_
