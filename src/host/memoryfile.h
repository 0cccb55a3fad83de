// Files held in strings. A writable one: text made with the streams of files
// (line ends, counts) that is kept in memory rather than written out, such
// as the lines a run adds to fdsearch.ctl before its commit. One to read:
// bytes made in memory that a reader of files takes, such as the area
// records built from their text form.
#ifndef VELKARO_HOST_MEMORYFILE_H_
#define VELKARO_HOST_MEMORYFILE_H_

#include <string>
#include <string_view>

#include "host/fs.h"

namespace host {

class MemoryFile : public WritableFile {
 public:
  explicit MemoryFile(std::string* data) : data_(data) {}
  Status append(std::string_view data) override;
  Status writeat(uint64_t offset, std::string_view data) override;
  Status truncate(uint64_t size) override;
  Status sync() override { return {}; }
  Status close() override { return {}; }
  uint64_t size() const override { return data_->size(); }

 private:
  std::string* data_;
};

// Reads bytes that outlive it.
class MemoryReader : public SequentialFile {
 public:
  explicit MemoryReader(std::string_view data) : data_(data) {}
  Status read(char* buf, size_t n, size_t& got) override;

 private:
  std::string_view data_;
};

}  // namespace host

#endif  // VELKARO_HOST_MEMORYFILE_H_
