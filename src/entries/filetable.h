// The files of one area as the listing walks them: name, size, date and
// where the description file describes them. One table serves every area in
// turn.
#ifndef VELKARO_ENTRIES_FILETABLE_H_
#define VELKARO_ENTRIES_FILETABLE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace entries {

// The most files one area lists.
inline constexpr size_t kMaxFiles = 2000;

struct fileentry {
  std::string name;
  int64_t size = 0;
  // Packed as in a DOS directory: bits 15-9 year - 1980, 8-5 month, 4-0 day.
  uint16_t date = 0;
  // Byte offset of the file's entry line in the description file; 0 when
  // the index found none.
  int64_t descpos = 0;
  // Where the index built from the table keeps the name, plus one; 0
  // before it is built. Lets a lookup skip hashing the name (make bench:
  // the board of 120,000 files).
  uint32_t descslot = 0;
};

// Used entries only, sorted by name once loaded.
using filetable = std::vector<fileentry>;

struct packeddate {
  int year1900;  // years since 1900
  int month;     // 1 to 12
  int day;
};

inline packeddate unpackdate(uint16_t date) {
  return {(date >> 9) + 80, (date >> 5) & 0x0F, date & 0x1F};
}

}  // namespace entries

#endif  // VELKARO_ENTRIES_FILETABLE_H_
