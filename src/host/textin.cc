#include "host/textin.h"

#include <algorithm>
#include <cstring>

namespace host {

std::string_view textpart(std::string_view raw) { return raw.substr(0, raw.find(kCtrlZ)); }

TextReader::TextReader(std::string_view raw) : raw_(textpart(raw)) {}

TextReader TextReader::ofcuttext(std::string_view text) { return TextReader(cuttext{}, text); }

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
  // The whole file counts, a Ctrl-Z inside it too: the listing's line
  // numbers must match the lines a viewer shows, and a Ctrl-Z can reach the
  // listing inside a file or area name. Only a last Ctrl-Z is no text.
  TextTail tail;
  char buf[1 << 16];
  char last = '\n';       // last character that is not a CR
  char beforelast = '\n'; // the one before it, for a final Ctrl-Z
  bool any = false, anybeforelast = false;
  for (;;) {
    long got = file.read(buf, sizeof buf);
    if (got < 0) {
      tail.readerror = true;
      break;
    }
    if (got == 0) break;
    size_t n = static_cast<size_t>(got);
    tail.ctrlzlast = buf[n - 1] == kCtrlZ;
    for (size_t i = 0; i < n; ++i) {
      char c = buf[i];
      if (c == '\r') continue;
      if (c == '\n') ++tail.lines;
      beforelast = last;
      anybeforelast = any;
      last = c;
      any = true;
    }
  }
  if (tail.ctrlzlast) {
    last = beforelast;
    any = anybeforelast;
  }
  tail.unterminated = any && last != '\n';
  if (tail.unterminated) ++tail.lines;
  return tail;
}

}  // namespace host
