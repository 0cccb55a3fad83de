/*
 * Converts area records between their fixed binary layout and arearec, judges them against a
 * selection, and reads them one by one from a file. decodearea and encodearea share one set of
 * offsets, so that each undoes the other. AreaFile::next cuts whole records from a buffer and
 * passes them to decodearea; it leaves the judging to its caller.
 */
#include "areas/arearec.h"

#include <cstring>

#include "host/cstring.h"

namespace areas {

namespace {

constexpr size_t kNameAt = 0;
constexpr size_t kListpathAt = 80;
constexpr size_t kFilepathAt = 160;
constexpr size_t kLevelAt = 240;
constexpr size_t kFlagsAt = 242;
constexpr size_t kReservedAt = 246;

std::string decodetext(std::string_view record, size_t at) {
  return std::string(host::cstring(record.substr(at, kTextField)));
}

uint32_t decodele(std::string_view record, size_t at, size_t width) {
  uint32_t value = 0;
  // Low byte first: 0x34 0x12 gives 0x1234. The cast to unsigned char keeps a byte from 0x80 on
  // from spreading its sign into the higher bits.
  for (size_t i = 0; i < width; ++i)
    value |= static_cast<uint32_t>(static_cast<unsigned char>(record[at + i])) << (8 * i);
  return value;
}

void encodetext(std::string& record, size_t at, const std::string& text) {
  // Replaces as many bytes as it copies, so the record keeps its length. Longer text is cut; text
  // that fills the field has no NUL after it.
  record.replace(at, std::min(text.size(), kTextField), text, 0, kTextField);
}

void encodele(std::string& record, size_t at, size_t width, uint32_t value) {
  for (size_t i = 0; i < width; ++i) record[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

arearec decodearea(std::string_view record) {
  arearec area;
  // A short record gives a default area, with no field read past its end.
  if (record.size() < kRecordSize) return area;
  area.name = decodetext(record, kNameAt);
  area.listpath = decodetext(record, kListpathAt);
  area.filepath = decodetext(record, kFilepathAt);
  area.level = static_cast<uint16_t>(decodele(record, kLevelAt, 2));
  area.flags = decodele(record, kFlagsAt, 4);
  for (size_t i = 0; i < area.reserved.size(); ++i)
    area.reserved[i] = static_cast<uint8_t>(record[kReservedAt + i]);
  return area;
}

std::string encodearea(const arearec& area) {
  std::string record(kRecordSize, '\0');
  encodetext(record, kNameAt, area.name);
  encodetext(record, kListpathAt, area.listpath);
  encodetext(record, kFilepathAt, area.filepath);
  encodele(record, kLevelAt, 2, area.level);
  encodele(record, kFlagsAt, 4, area.flags);
  for (size_t i = 0; i < area.reserved.size(); ++i)
    record[kReservedAt + i] = static_cast<char>(area.reserved[i]);
  return record;
}

// 'A' is bit 31 and 'Z' bit 6, '1' is bit 5 and '6' bit 0. Other characters give -1, which counts
// as true, so callers compare with 1.
int flagset(char letter, uint32_t flags) {
  int bit;
  if (letter >= 'A' && letter <= 'Z')
    bit = 31 - (letter - 'A');
  else if (letter >= '1' && letter <= '6')
    bit = 5 - (letter - '1');
  else
    return -1;
  return (flags >> bit) & 1u ? 1 : 0;
}

std::optional<char> excludingflag(const arearec& area, const selection& rule) {
  for (char letter : rule.notfileflags)
    if (flagset(letter, area.flags) == 1) return letter;
  return std::nullopt;
}

// The first test that fails names the reason, so their order matters. A fileflags of "-" turns the
// last test off, while an empty one matches no area.
verdict judgearea(const arearec& area, const selection& rule) {
  if (area.name.empty()) return verdict::emptyslot;
  if (area.level > rule.fileaccess) return verdict::abovelevel;
  if (excludingflag(area, rule)) return verdict::excludedflag;
  if (rule.fileflags != "-") {
    bool any = false;
    for (char letter : rule.fileflags) any = any || flagset(letter, area.flags) == 1;
    if (!any) return verdict::noneofflags;
  }
  return verdict::listed;
}

std::unique_ptr<AreaFile> AreaFile::open(host::Fs& fs, const std::string& path, host::Status* status) {
  auto file = fs.openread(path, status);
  if (!file) return nullptr;
  return std::make_unique<AreaFile>(std::move(file));
}

namespace {

constexpr size_t kBufferedRecords = 64;

}  // namespace

AreaFile::AreaFile(std::unique_ptr<host::SequentialFile> file)
    : file_(std::move(file)), buffer_(new char[kBufferedRecords * kRecordSize]) {}

bool AreaFile::next(arearec& area) {
  if (end_ - at_ < kRecordSize) {
    // Moves the start of a split record to the front to make room for its rest; the two ranges may
    // overlap, hence memmove.
    std::memmove(buffer_.get(), buffer_.get() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    while (end_ < kRecordSize) {
      size_t got = 0;
      // Bytes that arrive with a failed read are still used. A file that ends within a record
      // drops that tail; failed_ tells an error from the end.
      if (!file_->read(buffer_.get() + end_, kBufferedRecords * kRecordSize - end_, got).ok) failed_ = true;
      if (got == 0) return false;
      end_ += got;
    }
  }
  area = decodearea(std::string_view(buffer_.get() + at_, kRecordSize));
  at_ += kRecordSize;
  return true;
}

}  // namespace areas
