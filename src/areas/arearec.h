// The area records of Proboard's file-area configuration (FILECFG.PRO): a
// plain sequence of 266-byte records, numbers little-endian, decoded here
// field by field. Also the access flags and the rule that picks the areas
// to list.
#ifndef VELKARO_AREAS_AREAREC_H_
#define VELKARO_AREAS_AREAREC_H_

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/console.h"
#include "host/fs.h"

namespace areas {

inline constexpr size_t kRecordSize = 266;
inline constexpr size_t kTextField = 80;

struct arearec {
  std::string name;      // empty marks an empty slot
  std::string listpath;  // the area's description file
  std::string filepath;  // the directory that holds the area's files
  uint16_t level = 0;
  uint32_t flags = 0;
  std::array<uint8_t, 20> reserved{};  // bytes 246 to 265, unused here, kept for rewriting
};

// Decodes one record. A text field without a NUL is taken as all 80 bytes.
arearec decodearea(std::string_view record);
// The record's 266 bytes; text longer than its field is cut to 80 bytes.
std::string encodearea(const arearec& area);

// 1 if the flag named by `letter` is set in `flags`, 0 if clear, -1 if
// `letter` names no flag. "A" to "Z" are bits 31 to 6, "1" to "6" bits 5 to 0.
int flagset(char letter, uint32_t flags);

struct selection {
  uint16_t fileaccess = 0;
  std::string notfileflags;
  std::string fileflags;
};

enum class verdict { listed, emptyslot, abovelevel, excludedflag, noneofflags };

// Why an area is or isn't listed, without printing anything.
verdict judgearea(const arearec& area, const selection& rule);

// Whether the area is listed.
inline bool areaselect(const arearec& area, const selection& rule) { return judgearea(area, rule) == verdict::listed; }

// The first flag of !FILEFLAGS that the area carries, which leaves it out;
// nullopt when it carries none.
std::optional<char> excludingflag(const arearec& area, const selection& rule);

// Reads the area file record by record; a short tail is ignored.
class AreaFile {
 public:
  // nullptr (with the reason) when the file can't be opened.
  static std::unique_ptr<AreaFile> open(host::Fs& fs, const std::string& path, host::Status* status);
  explicit AreaFile(std::unique_ptr<host::SequentialFile> file);

  // False at the end of the file or on a read error.
  bool next(arearec& area);
  bool failed() const { return failed_; }

 private:
  std::unique_ptr<host::SequentialFile> file_;
  // Records are read many at a time: a board can have tens of thousands
  // (make bench: the 20,000 areas of 5 files).
  std::unique_ptr<char[]> buffer_;
  size_t at_ = 0, end_ = 0;
  bool failed_ = false;
};

}  // namespace areas

#endif  // VELKARO_AREAS_AREAREC_H_
