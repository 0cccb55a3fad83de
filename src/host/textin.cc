#include "host/textin.h"

#include <algorithm>
#include <cstring>

namespace host {

TextReader::TextReader(std::string_view raw) : raw_(raw) {
  size_t end = raw_.find(kCtrlZ);
  if (end != std::string_view::npos) raw_ = raw_.substr(0, end);
}

void TextReader::seek(uint64_t offset) {
  pos_ = static_cast<size_t>(std::min<uint64_t>(offset, raw_.size()));
}

bool TextReader::readline(size_t maxchars, std::string& line) {
  line.clear();
  while (line.size() < maxchars && pos_ < raw_.size()) {
    // Copy the run of plain characters up to the next CR or line end at once.
    size_t room = maxchars - line.size();
    size_t stop = std::min(raw_.size(), pos_ + room);
    const char* start = raw_.data() + pos_;
    size_t span = stop - pos_;
    const void* lf = std::memchr(start, '\n', span);
    const void* cr = std::memchr(start, '\r', span);
    size_t take = span;
    if (lf) take = static_cast<size_t>(static_cast<const char*>(lf) - start) + 1;
    if (cr) take = std::min(take, static_cast<size_t>(static_cast<const char*>(cr) - start));
    line.append(start, take);
    pos_ += take;
    if (!line.empty() && line.back() == '\n' && take > 0) return true;
    if (cr && take == static_cast<size_t>(static_cast<const char*>(cr) - start))
      ++pos_;  // drop the CR
  }
  return !line.empty();
}

TextTail scantext(SequentialFile& file) {
  TextTail tail;
  char buf[1 << 16];
  bool intext = true;
  char lastchar = '\n';
  bool any = false;
  for (;;) {
    long got = file.read(buf, sizeof buf);
    if (got < 0) {
      tail.readerror = true;
      break;
    }
    if (got == 0) break;
    size_t n = static_cast<size_t>(got);
    tail.ctrlzlast = buf[n - 1] == kCtrlZ;
    if (!intext) continue;
    size_t end = n;
    if (const void* z = std::memchr(buf, kCtrlZ, n)) {
      end = static_cast<size_t>(static_cast<const char*>(z) - buf);
      intext = false;
    }
    for (size_t i = 0; i < end; ++i) {
      char c = buf[i];
      if (c == '\r') continue;
      if (c == '\n') ++tail.lines;
      lastchar = c;
      any = true;
    }
  }
  tail.unterminated = any && lastchar != '\n';
  if (tail.unterminated) ++tail.lines;
  return tail;
}

}  // namespace host
