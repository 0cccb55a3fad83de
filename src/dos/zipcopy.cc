#include "dos/zipcopy.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace dos {

namespace {

constexpr size_t kRoom = size_t{1} << 16;
constexpr uint64_t kMostCounted = std::numeric_limits<uint32_t>::max();
// zlib's default level, gzip's too: the lists compress to about a fifth
// (make bench: the zip of a listing of 30 MB, against gzip -6).
constexpr int kLevel = 6;
// Deflate, as PKZIP 2.04g understands it.
constexpr uint16_t kVersion = 20;
constexpr uint16_t kDeflated = 8;
constexpr uint32_t kDosArchive = 0x20;
constexpr size_t kLocalHeader = 30;
constexpr size_t kCrcAt = 14;  // in the local header: CRC and both sizes

void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
  put16(out, static_cast<uint16_t>(value & 0xFFFF));
  put16(out, static_cast<uint16_t>(value >> 16));
}

// The CRC and the sizes, as both headers hold them.
std::string sums(uint32_t crc, uint64_t compressed, uint64_t size) {
  std::string out;
  put32(out, crc);
  put32(out, static_cast<uint32_t>(compressed));
  put32(out, static_cast<uint32_t>(size));
  return out;
}

// What the local header and the central directory's entry share after
// their first fields: the version needed, no flags, deflate, the stamp, the
// sums and the name's length, without extra fields.
std::string common(const dosstamp& stamp, const std::string& sumtext, size_t namesize) {
  std::string out;
  put16(out, kVersion);
  put16(out, 0);
  put16(out, kDeflated);
  put16(out, stamp.time);
  put16(out, stamp.date);
  out += sumtext;
  put16(out, static_cast<uint16_t>(namesize));
  put16(out, 0);
  return out;
}

}  // namespace

dosstamp dosday(int year, int month, int day) {
  year = std::clamp(year, 1980, 2107);
  return {static_cast<uint16_t>(((year - 1980) << 9) | (std::clamp(month, 1, 12) << 5) | std::clamp(day, 1, 31)), 0};
}

std::string_view nameinpath(std::string_view path) {
  size_t folder = path.find_last_of("\\/:");
  return folder == std::string_view::npos ? path : path.substr(folder + 1);
}

std::string zipcopyname(std::string_view listpath) {
  std::string_view name = nameinpath(listpath);
  size_t dot = name.rfind('.');
  std::string_view stem = dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
  std::string_view extension = stem.size() == name.size() ? name : name.substr(dot + 1);
  auto has = [&](char low, char high) {
    return std::any_of(extension.begin(), extension.end(), [&](char c) { return c >= low && c <= high; });
  };
  std::string zipname(listpath.substr(0, listpath.size() - name.size()));
  zipname += stem;
  zipname += has('a', 'z') && !has('A', 'Z') ? ".zip" : ".ZIP";
  return zipname;
}

struct ZipCopy::stream {
  z_stream z{};
  bool open = false;
  ~stream() {
    if (open) deflateEnd(&z);
  }
};

ZipCopy::ZipCopy(host::WritableFile& out, std::string member, dosstamp stamp)
    : out_(out), member_(std::move(member)), stamp_(stamp), zlib_(std::make_unique<stream>()), room_(kRoom, '\0') {
  // Raw deflate: the zip's headers carry the CRC that zlib's would.
  if (deflateInit2(&zlib_->z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    status_ = host::Status::failure("zlib: can't start to compress");
    return;
  }
  zlib_->open = true;
  if (member_.size() > std::numeric_limits<uint16_t>::max()) {
    status_ = host::Status::failure("the member's name is too long for a zip");
    return;
  }
  crc_ = static_cast<uint32_t>(crc32(0, nullptr, 0));
  // The CRC and the sizes are written over the zeros once known: a
  // data descriptor after the member, the other way, is what old unzippers
  // can't read.
  std::string header;
  put32(header, 0x04034b50);
  header += common(stamp_, sums(0, 0, 0), member_.size());
  header += member_;
  status_ = out_.append(header);
}

ZipCopy::~ZipCopy() = default;

host::Status ZipCopy::deflatesome(std::string_view bytes, bool last) {
  z_stream& z = zlib_->z;
  // zlib counts in unsigned int; a piece larger than that goes in parts.
  constexpr size_t kMostAtOnce = size_t{1} << 30;
  do {
    size_t now = std::min(bytes.size(), kMostAtOnce);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(now);
    bool ending = last && now == bytes.size();
    int result = Z_OK;
    do {
      z.next_out = reinterpret_cast<Bytef*>(room_.data());
      z.avail_out = static_cast<uInt>(room_.size());
      result = deflate(&z, ending ? Z_FINISH : Z_NO_FLUSH);
      if (result == Z_STREAM_ERROR) return host::Status::failure("zlib: compressing failed");
      size_t made = room_.size() - z.avail_out;
      compressed_ += made;
      if (made > 0) {
        host::Status written = out_.append(std::string_view(room_.data(), made));
        if (!written.ok) return written;
      }
    } while (z.avail_out == 0 || (ending && result != Z_STREAM_END));
    bytes.remove_prefix(now);
  } while (!bytes.empty());
  return {};
}

host::Status ZipCopy::add(std::string_view bytes) {
  if (!status_.ok || bytes.empty()) return status_;
  size_ += bytes.size();
  for (std::string_view left = bytes; !left.empty();) {
    size_t now = std::min<size_t>(left.size(), std::numeric_limits<uInt>::max());
    crc_ = static_cast<uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(left.data()), static_cast<uInt>(now)));
    left.remove_prefix(now);
  }
  status_ = deflatesome(bytes, false);
  return status_;
}

host::Status ZipCopy::finish() {
  if (!status_.ok) return status_;
  status_ = deflatesome({}, true);
  if (!status_.ok) return status_;
  uint64_t directoryat = kLocalHeader + member_.size() + compressed_;
  if (size_ >= kMostCounted || directoryat >= kMostCounted)
    return status_ = host::Status::failure("the list is too large for a zip (4 GB or more)");
  std::string sumtext = sums(crc_, compressed_, size_);
  std::string tail;
  put32(tail, 0x02014b50);
  put16(tail, kVersion);  // made by: MS-DOS, PKZIP 2.0
  tail += common(stamp_, sumtext, member_.size());
  put16(tail, 0);  // no comment
  put16(tail, 0);  // on the first disk
  put16(tail, 0);  // no internal attributes
  put32(tail, kDosArchive);
  put32(tail, 0);  // the local header's place
  tail += member_;
  uint64_t directorysize = tail.size();
  put32(tail, 0x06054b50);
  put16(tail, 0);
  put16(tail, 0);
  put16(tail, 1);
  put16(tail, 1);
  put32(tail, static_cast<uint32_t>(directorysize));
  put32(tail, static_cast<uint32_t>(directoryat));
  put16(tail, 0);
  status_ = out_.append(tail);
  if (status_.ok) status_ = out_.writeat(kCrcAt, sumtext);
  return status_;
}

}  // namespace dos
