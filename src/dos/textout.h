// A text output stream as DOS wrote them: every "\n" goes to the file as
// CR LF. The stream counts the line ends it writes, so the line numbers that
// the listing prints can't drift from the lines it holds, and it keeps the
// first write error; after one it writes nothing more.
#ifndef VELKARO_DOS_TEXTOUT_H_
#define VELKARO_DOS_TEXTOUT_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/fs.h"

namespace dos {

class TextOut {
 public:
  // `name` is what messages call the file; `firstline` is the count of
  // lines the file is taken to hold already.
  TextOut(std::unique_ptr<host::WritableFile> file, std::string name,
          int64_t firstline = 0);
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;

  void write(std::string_view text) {
    // Most texts are short: copied here a character at a time, without a
    // call, when even a text of line ends only would fit (make bench: the
    // board of 120,000 files).
    if (text.size() > kShortText || kCapacity - used_ < 2 * kShortText) return writelong(text);
    char* at = buffer_.get() + used_;
    for (char c : text) {
      if (c == '\n') {
        *at++ = '\r';
        ++lines_;
      }
      *at++ = c;
    }
    used_ = static_cast<size_t>(at - buffer_.get());
    if (used_ >= kFlushAt) drain();
  }
  // `indent` blanks, `text`, which holds no line end, and a line end: a
  // line whose end is known needs no search for it (make bench: the board
  // of 120,000 files).
  void writeline(std::string_view text, size_t indent = 0);
  // `text`, which holds no line end, as it is (numbers and the like, made
  // by the program).
  void writeplain(std::string_view text) {
    append(text);
    if (used_ >= kFlushAt) drain();
  }
  void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // `text` left-aligned in `width` columns, as "%-<width>s" writes it.
  void writeleft(std::string_view text, size_t width);

  int64_t lines() const { return lines_; }
  // Byte offset in the file of the next byte written.
  uint64_t position() const { return flushed_ + used_; }
  // Writes raw bytes over earlier output at `offset`.
  void overwrite(uint64_t offset, std::string_view bytes);

  // Flushes and closes; returns the first error of the stream's life.
  host::Status close();
  host::Status flush() {
    drain();
    return status_;
  }
  const std::string& name() const { return name_; }

 private:
  static constexpr size_t kShortText = 16;
  static constexpr size_t kFlushAt = size_t{1} << 16;
  static constexpr size_t kCapacity = kFlushAt + 1024;

  void writelong(std::string_view text);
  // Writes the buffer to the file; a failure is kept as the stream's.
  void drain();
  // Copies bytes as they are, flushing whenever the buffer is full.
  void append(std::string_view bytes);
  // Room for `count` more bytes, flushing first if need be.
  char* room(size_t count);
  void record(host::Status status);

  std::unique_ptr<host::WritableFile> file_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t used_ = 0;
  uint64_t flushed_;
  int64_t lines_;
  host::Status status_;
};

}  // namespace dos

#endif  // VELKARO_DOS_TEXTOUT_H_
