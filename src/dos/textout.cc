#include "dos/textout.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "host/format.h"

namespace dos {

// flushed_ begins at the file's size, so position() also holds for a file with bytes in it. It
// asks file_, since the parameter has been moved from by then.
TextOut::TextOut(std::unique_ptr<host::WritableFile> file, std::string name,
                 int64_t firstline)
    : file_(std::move(file)),
      name_(std::move(name)),
      buffer_(new char[kCapacity]),
      flushed_(file_ ? file_->size() : 0),
      lines_(firstline) {}

TextOut::~TextOut() {
  // A stream whose status matters was closed by its owner, who read it.
  if (file_) static_cast<void>(close());
}

void TextOut::writelong(std::string_view text) {
  const char* at = text.data();
  const char* end = at + text.size();
  while (at != end) {
    const char* lf = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
    append(std::string_view(at, static_cast<size_t>((lf ? lf : end) - at)));
    if (!lf) break;
    char* lineend = room(2);
    lineend[0] = '\r';
    lineend[1] = '\n';
    used_ += 2;
    ++lines_;
    at = lf + 1;
  }
  if (used_ >= kFlushAt) drain();
}

void TextOut::append(std::string_view bytes) {
  if (bytes.size() <= kCapacity - used_) {
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
    return;
  }
  while (!bytes.empty()) {
    if (used_ == kCapacity) drain();
    size_t take = std::min(bytes.size(), kCapacity - used_);
    std::memcpy(buffer_.get() + used_, bytes.data(), take);
    used_ += take;
    bytes.remove_prefix(take);
  }
}

// count must not exceed kCapacity, as draining can free no more; the caller adds to used_ itself.
char* TextOut::room(size_t count) {
  if (kCapacity - used_ < count) drain();
  return buffer_.get() + used_;
}

void TextOut::writeleft(std::string_view text, size_t width) {
  write(text);
  if (text.size() >= width) return;
  size_t fill = width - text.size();
  // A short fill, as after most names, as one copy of a fixed size (make
  // bench: the board of 120,000 files).
  static constexpr char kBlanks[kShortText + 1] = "                ";
  // All 16 blanks are copied but only fill of them count: padding a 6-byte name to 12 moves used_
  // by 6, and later output covers the rest.
  if (fill <= kShortText && kCapacity - used_ >= kShortText) {
    std::memcpy(buffer_.get() + used_, kBlanks, kShortText);
    used_ += fill;
    return;
  }
  if (fill > kCapacity) return append(std::string(fill, ' '));
  std::memset(room(fill), ' ', fill);
  used_ += fill;
}

void TextOut::writeline(std::string_view text, size_t indent) {
  if (indent + text.size() + 2 > kCapacity - used_) {
    writeleft({}, indent);
    append(text);
    append("\r\n");
  } else {
    char* at = buffer_.get() + used_;
    std::memset(at, ' ', indent);
    std::memcpy(at + indent, text.data(), text.size());
    at += indent + text.size();
    at[0] = '\r';
    at[1] = '\n';
    used_ += indent + text.size() + 2;
  }
  // Counted here, as append() doesn't look for line ends.
  ++lines_;
  if (used_ >= kFlushAt) drain();
}

void TextOut::printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = host::vformat(format, args);
  va_end(args);
  write(text);
}

void TextOut::drain() {
  if (used_ == 0) return;
  if (file_ && status_.ok) record(file_->append(std::string_view(buffer_.get(), used_)));
  flushed_ += used_;
  used_ = 0;
}

void TextOut::overwrite(uint64_t offset, std::string_view bytes) {
  // Bytes still in the buffer are changed there; bytes already written are
  // written over without flushing the buffer, which would cost a board of
  // many small areas a short write for every area (make bench: the 20,000
  // areas of 5 files).
  if (offset >= flushed_ && offset - flushed_ + bytes.size() <= used_) {
    std::memcpy(buffer_.get() + (offset - flushed_), bytes.data(), bytes.size());
    return;
  }
  // With flushed_ at 1000, 3 bytes at offset 998 reach into the buffer, so it is written out first
  // and the file then holds all three.
  if (offset + bytes.size() > flushed_) drain();
  if (status_.ok && file_) record(file_->writeat(offset, bytes));
}

host::Status TextOut::close() {
  // Drained while the file is still open, so that a write error is recorded before one from
  // closing. With file_ gone, a second call just returns the same status.
  drain();
  if (file_) {
    host::Status closed = file_->close();
    file_.reset();
    record(closed);
  }
  return status_;
}

void TextOut::record(host::Status status) {
  if (status_.ok && !status.ok) status_ = std::move(status);
}

}  // namespace dos
