/*
 * Writes zips into memory with ZipCopy and takes them apart by hand, field by field, so that a
 * wrong offset or count shows up here. unzip walks from the end record to the directory and the
 * local header, reads numbers through get and unpacks the data with inflated. FailingFile stands
 * in for the memory output to make a chosen write fail, which shows what ZipCopy keeps of a
 * failure.
 */
#include "dos/zipcopy.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "host/memoryfile.h"

namespace dos {
namespace {

// Zip numbers are little-endian, so the loop starts at the last byte: 50 4B 05 06 gives
// 0x06054b50. Up to four bytes fit the result.
uint32_t get(const std::string& bytes, size_t at, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A zip of one member taken apart as a reader takes it, from its end
// record to its directory and its local header.
struct member {
  std::string name, bytes;
  uint16_t date = 0, time = 0;
  bool sumsagree = false;  // the local header holds the directory's CRC and sizes
};

std::string inflated(const std::string& compressed, size_t size) {
  std::string out(size, '\0');
  z_stream z{};
  // Negative window bits tell zlib to expect raw deflate data, since a zip member has no zlib
  // header or checksum around it. `size` has to be the member's full size, or Z_FINISH can't reach
  // Z_STREAM_END.
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u) << "the member's data ends where the directory begins";
  inflateEnd(&z);
  return out;
}

member unzip(const std::string& zip) {
  member found;
  // Without a zip comment the end record is exactly 22 bytes, so it is found by counting back from
  // the end.
  size_t end = zip.size() - 22;
  EXPECT_EQ(get(zip, end, 4), 0x06054b50u);
  EXPECT_EQ(get(zip, end + 8, 2), 1u);
  size_t directory = get(zip, end + 16, 4);
  // Offset plus size of the directory must meet the end record, with no byte between them.
  EXPECT_EQ(directory + get(zip, end + 12, 4), end);
  EXPECT_EQ(get(zip, directory, 4), 0x02014b50u);
  EXPECT_EQ(get(zip, directory + 4, 2), 20u) << "made by PKZIP 2.0 on MS-DOS";
  EXPECT_EQ(get(zip, directory + 8, 2), 0u) << "no flags: no data descriptor";
  EXPECT_EQ(get(zip, directory + 10, 2), 8u) << "deflate";
  found.time = static_cast<uint16_t>(get(zip, directory + 12, 2));
  found.date = static_cast<uint16_t>(get(zip, directory + 14, 2));
  uint32_t crc = get(zip, directory + 16, 4), compressed = get(zip, directory + 20, 4),
           size = get(zip, directory + 24, 4);
  size_t namesize = get(zip, directory + 28, 2);
  EXPECT_EQ(get(zip, directory + 30, 2), 0u) << "no extra fields";
  found.name = zip.substr(directory + 46, namesize);
  EXPECT_EQ(get(zip, 0, 4), 0x04034b50u);
  // CRC, compressed size and size stand in the same order in both headers, so one comparison of 12
  // bytes covers all three.
  found.sumsagree = zip.substr(14, 12) == zip.substr(directory + 16, 12) && get(zip, 8, 2) == 8 &&
                    get(zip, 6, 2) == 0 && zip.substr(30, namesize) == found.name;
  // The local header has 30 fixed bytes before the name: with FILES.TXT the data begins at 39.
  found.bytes = inflated(zip.substr(30 + namesize, compressed), size);
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(found.bytes.data()), static_cast<uInt>(found.bytes.size())), crc);
  return found;
}

// Over 300,000 bytes with bytes above 0x7F and a closing 0x1A, so that even pieces of 100,000 need
// several calls and any text conversion would show.
std::string somelist() {
  std::string list;
  for (int i = 0; i < 5000; ++i)
    list += "FILE" + std::to_string(i) + ".ZIP   " + std::to_string(i * 7919 % 100000) +
            " 126-12-18  \xC9\xCD\xBB a description \x84\x94\x81 of the file\r\n";
  return list + "\x1A";
}

// The list's bytes are handed over as they are written, in pieces of any
// size: the member holds them all, named as the list and dated by the run.
TEST(ZipCopy, HoldsTheListAsItWasHandedOver) {
  const std::string list = somelist();
  // From one byte a call to the whole list in one: the cuts must leave no trace in the member.
  for (size_t piece : {size_t{1}, size_t{7}, size_t{4096}, size_t{100000}, list.size()}) {
    std::string zip;
    host::MemoryFile out(&zip);
    ZipCopy copy(out, "FILES.TXT", dosday(2026, 12, 18));
    for (size_t at = 0; at < list.size(); at += piece)
      ASSERT_TRUE(copy.add(std::string_view(list).substr(at, piece)).ok);
    ASSERT_TRUE(copy.finish().ok);
    member found = unzip(zip);
    EXPECT_EQ(found.name, "FILES.TXT");
    EXPECT_EQ(found.bytes, list) << piece;
    EXPECT_TRUE(found.sumsagree);
    EXPECT_EQ(found.date, (46 << 9) | (12 << 5) | 18);
    EXPECT_EQ(found.time, 0);
    EXPECT_LT(zip.size(), list.size() / 4) << "a list compresses";
  }
  std::string zip;
  host::MemoryFile out(&zip);
  // finish without any add must still give a whole zip with one empty member.
  ZipCopy empty(out, "NEWFILES.TXT", {});
  ASSERT_TRUE(empty.finish().ok);
  member found = unzip(zip);
  EXPECT_EQ(found.name, "NEWFILES.TXT");
  EXPECT_EQ(found.bytes, "");
  EXPECT_TRUE(found.sumsagree);
}

TEST(ZipCopy, ADayIsOneThatADosDateHolds) {
  EXPECT_EQ(dosday(1980, 1, 1).date, 0x21);
  EXPECT_EQ(dosday(2107, 12, 31).date, (127 << 9) | (12 << 5) | 31);
  // Each part is limited by itself: month 0 and day 0 become 1, and 2200-13-40 becomes 2107-12-31.
  EXPECT_EQ(dosday(1970, 0, 0).date, 0x21);
  EXPECT_EQ(dosday(2200, 13, 40).date, (127 << 9) | (12 << 5) | 31);
}

// An output that fails: the failure comes back, from then on every time.
class FailingFile : public host::MemoryFile {
 public:
  // `failat` counts appends and writeats together, and 0 fails the first. Only that one write
  // fails; later ones would succeed again, so a lasting error can come only from ZipCopy.
  FailingFile(std::string* data, int failat) : MemoryFile(data), left_(failat) {}
  host::Status append(std::string_view data) override {
    if (left_-- == 0) return host::Status::failure("disk full");
    return MemoryFile::append(data);
  }
  host::Status writeat(uint64_t offset, std::string_view data) override {
    if (left_-- == 0) return host::Status::failure("disk full");
    return MemoryFile::writeat(offset, data);
  }

 private:
  int left_;
};

TEST(ZipCopy, AFailedWriteIsReportedAndEndsTheCopy) {
  const std::string list = somelist();
  // Each round lets one more write through, until a copy gets by without meeting the failure.
  for (int failat = 0;; ++failat) {
    std::string zip;
    FailingFile out(&zip, failat);
    ZipCopy copy(out, "FILES.TXT", {});
    host::Status added = copy.add(list);
    host::Status finished = copy.finish();
    if (added.ok && finished.ok) {
      EXPECT_GT(failat, 2) << "the header, the data, the directory and the sums are written";
      break;
    }
    EXPECT_EQ(finished.error, "disk full") << failat;
    EXPECT_FALSE(copy.add("more").ok);
  }
}

}  // namespace
}  // namespace dos
