// A zip of one list, for callers who fetch the board's lists as one
// compressed file over a slow line, as boards have offered them since
// PKZIP: one member, named as the list, deflated, dated by the run, in the
// plain form that PKUNZIP, unzip and Windows Explorer all open (no zip64,
// no data descriptor). It is written as the list is: the list's bytes are
// handed over as they are written and compressed at once, so that a list
// of any size takes no more memory than zlib's window (make bench: the run
// onto a listing of 30 MB with ZIPCOPY YES, its peak memory).
#ifndef VELKARO_DOS_ZIPCOPY_H_
#define VELKARO_DOS_ZIPCOPY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/fs.h"

namespace dos {

// A DOS date and time as a zip member holds them: the date packed as a
// directory date ((year - 1980) << 9 | month << 5 | day), the time as
// hours << 11 | minutes << 5 | seconds / 2.
struct dosstamp {
  uint16_t date = 0x21;  // 1980-01-01
  uint16_t time = 0;
};

// The stamp of a day at midnight; years outside 1980 to 2107, which a DOS
// date can't hold, go to the nearest it can.
dosstamp dosday(int year, int month, int day);

// The name of a list's zip copy, beside it: `listpath` (a DOS or a host
// path) with the name's extension replaced by .ZIP, or .ZIP added to a name
// without one ("ALLFILES" gives "ALLFILES.ZIP"; a dot that begins the name
// or sits in a folder is no extension). Written .zip where the extension,
// or the name without one, has small letters and no capitals, as a sysop
// who writes names in small letters expects.
std::string zipcopyname(std::string_view listpath);

// The list's name without its folder or drive, as the zip names its member.
std::string_view nameinpath(std::string_view path);

class ZipCopy {
 public:
  // Writes a zip whose one member is named `member` (code page 437, as the
  // list's name is) and dated `stamp` into `out`, which must be empty and
  // outlive the object.
  ZipCopy(host::WritableFile& out, std::string member, dosstamp stamp);
  ~ZipCopy();
  ZipCopy(const ZipCopy&) = delete;
  ZipCopy& operator=(const ZipCopy&) = delete;

  // The member's next bytes. After the first failure nothing more is
  // written and every call returns it.
  host::Status add(std::string_view bytes);
  // Ends the member and writes the zip's directory. A member of 4 GB or
  // more, compressed or not, fails: the plain form can't count it.
  host::Status finish();

 private:
  host::Status deflatesome(std::string_view bytes, bool last);

  struct stream;
  host::WritableFile& out_;
  std::string member_;
  dosstamp stamp_;
  std::unique_ptr<stream> zlib_;
  uint32_t crc_ = 0;
  uint64_t size_ = 0;
  uint64_t compressed_ = 0;
  std::string room_;
  host::Status status_;
};

}  // namespace dos

#endif  // VELKARO_DOS_ZIPCOPY_H_
