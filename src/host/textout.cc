/*
 * Turns each "\n" into CR LF in a buffer that goes to the file once it holds 64 KiB, or earlier on
 * flush, overwrite or close. Flushing moves the buffer's size into flushed_, so position() doesn't
 * jump. Every file error passes through record, which keeps the first.
 */
#include "host/textout.h"

#include <cstdarg>
#include <cstring>

#include "host/format.h"

namespace host {

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

// flushed_ starts at the file's present size, so position() is a true file offset even when the
// file already holds text. It reads file_, which is declared first and so already set, not the
// emptied parameter.
TextOut::TextOut(std::unique_ptr<WritableFile> file, std::string name,
                 int64_t firstline)
    : file_(std::move(file)),
      name_(std::move(name)),
      flushed_(file_ ? file_->size() : 0),
      lines_(firstline) {
  buffer_.reserve(kBufferSize + 512);
}

TextOut::~TextOut() {
  // The status is lost here; a caller who needs it calls close() first, which leaves file_ null.
  if (file_) close();
}

void TextOut::write(std::string_view text) {
  if (text.empty()) return;
  const char* at = text.data();
  const char* end = at + text.size();
  while (const void* found = std::memchr(at, '\n', static_cast<size_t>(end - at))) {
    const char* lf = static_cast<const char*>(found);
    buffer_.append(at, static_cast<size_t>(lf - at)).append("\r\n", 2);
    ++lines_;
    at = lf + 1;
  }
  buffer_.append(at, static_cast<size_t>(end - at));
  if (buffer_.size() >= kBufferSize) flush();
}

void TextOut::writeleft(std::string_view text, size_t width) {
  write(text);
  if (text.size() < width) buffer_.append(width - text.size(), ' ');
}

void TextOut::writenumber(int64_t value, size_t width, char pad) {
  appendnumber(buffer_, value, width, pad);
  if (buffer_.size() >= kBufferSize) flush();
}

void TextOut::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = vformat(format, args);
  va_end(args);
  write(text);
}

Status TextOut::flush() {
  if (buffer_.empty() || !file_) return status_;
  // After an error the buffer is still counted and dropped, so position() keeps advancing though
  // nothing more is written.
  if (status_.ok) record(file_->append(buffer_));
  flushed_ += buffer_.size();
  buffer_.clear();
  return status_;
}

void TextOut::overwrite(uint64_t offset, std::string_view bytes) {
  // The bytes at `offset` may still be in the buffer, and must be in the file before they can be
  // replaced.
  flush();
  if (status_.ok && file_) record(file_->writeat(offset, bytes));
}

Status TextOut::close() {
  flush();
  if (file_) {
    Status closed = file_->close();
    file_.reset();
    record(closed);
  }
  return status_;
}

void TextOut::record(Status status) {
  if (status_.ok && !status.ok) status_ = std::move(status);
}

}  // namespace host
