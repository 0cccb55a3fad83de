// A text output stream as DOS wrote them: every "\n" goes to the file as
// CR LF. The stream counts the line ends it writes, so the line numbers that
// the listing prints can't drift from the lines it holds, and it keeps the
// first write error; after one it writes nothing more.
#ifndef VELKARO_HOST_TEXTOUT_H_
#define VELKARO_HOST_TEXTOUT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/fs.h"

namespace host {

class TextOut {
 public:
  // `name` is what messages call the file; `firstline` is the count of
  // lines the file is taken to hold already.
  TextOut(std::unique_ptr<WritableFile> file, std::string name,
          int64_t firstline = 0);
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void write(std::string_view text);
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The fields of the lines written for every file, as printf writes them:
  // `text` left-aligned in `width` columns ("%-12s"), and `value`
  // right-aligned ("%8lld"), padded with zeros when `pad` is '0' ("%02d").
  void writeleft(std::string_view text, size_t width);
  void writenumber(int64_t value, size_t width = 0, char pad = ' ');

  int64_t lines() const { return lines_; }
  // Byte offset in the file of the next byte written.
  uint64_t position() const { return flushed_ + buffer_.size(); }
  // Writes raw bytes over earlier output at `offset`.
  void overwrite(uint64_t offset, std::string_view bytes);

  // Flushes and closes; returns the first error of the stream's life.
  Status close();
  Status flush();
  bool failed() const { return !status_.ok; }
  const Status& status() const { return status_; }
  const std::string& name() const { return name_; }

 private:
  void record(Status status);

  std::unique_ptr<WritableFile> file_;
  std::string name_;
  std::string buffer_;
  uint64_t flushed_;
  int64_t lines_;
  Status status_;
};

}  // namespace host

#endif  // VELKARO_HOST_TEXTOUT_H_
