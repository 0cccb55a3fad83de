/*
 * Treats a string as a file to append to, overwrite or cut, and reads bytes by shortening a view
 * from its front.
 */
#include "host/memoryfile.h"

#include <algorithm>
#include <cstring>

namespace host {

Status MemoryFile::append(std::string_view data) {
  data_->append(data);
  return {};
}

Status MemoryFile::writeat(uint64_t offset, std::string_view data) {
  size_t at = static_cast<size_t>(offset);
  // Writing 2 bytes at offset 5 into 3 bytes makes 7, with zeros at 3 and 4.
  if (data_->size() < at + data.size()) data_->resize(at + data.size());
  data_->replace(at, data.size(), data);
  return {};
}

Status MemoryFile::truncate(uint64_t size) {
  data_->resize(static_cast<size_t>(size));
  return {};
}

Status MemoryReader::read(char* buf, size_t n, size_t& got) {
  // At the end `got` is 0 and the status still ok.
  got = std::min(n, data_.size());
  if (got > 0) std::memcpy(buf, data_.data(), got);
  data_.remove_prefix(got);
  return {};
}

}  // namespace host
