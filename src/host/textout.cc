#include "host/textout.h"

#include <cstdarg>

#include "host/format.h"

namespace host {

namespace {

constexpr size_t kBufferSize = 1 << 16;

}  // namespace

TextOut::TextOut(std::unique_ptr<WritableFile> file, std::string name,
                 int64_t firstline)
    : file_(std::move(file)),
      name_(std::move(name)),
      flushed_(file_ ? file_->size() : 0),
      lines_(firstline) {
  buffer_.reserve(kBufferSize + 512);
}

TextOut::~TextOut() {
  if (file_) close();
}

void TextOut::write(std::string_view text) {
  while (!text.empty()) {
    size_t lf = text.find('\n');
    std::string_view piece = text.substr(0, lf);
    buffer_.append(piece);
    if (lf == std::string_view::npos) break;
    buffer_.append("\r\n");
    ++lines_;
    text.remove_prefix(lf + 1);
  }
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
  if (status_.ok) record(file_->append(buffer_));
  flushed_ += buffer_.size();
  buffer_.clear();
  return status_;
}

void TextOut::overwrite(uint64_t offset, std::string_view bytes) {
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

Status TextOut::syncclose() {
  flush();
  if (file_ && status_.ok) record(file_->sync());
  return close();
}

void TextOut::record(Status status) {
  if (status_.ok && !status.ok) status_ = std::move(status);
}

}  // namespace host
