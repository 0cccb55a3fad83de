#include "entries/shownentry.h"

#include <algorithm>
#include <memory>

#include "host/fs.h"
#include "host/textout.h"

namespace entries {

namespace {

constexpr size_t kIndent = 32;

size_t digits(int64_t number) {
  size_t count = 1;
  for (number /= 10; number > 0; number /= 10) ++count;
  return count;
}

// The width of the line head "%-12s %8lld %02d-%02d-%02d%c ": 32 columns,
// wider for a long name, a size of nine digits or a year from 2000 on.
size_t headwidth(const fileentry& file) {
  packeddate date = unpackdate(file.date);
  return std::max<size_t>(12, file.name.size()) + 1 + std::max<size_t>(8, digits(file.size)) + 1 +
         std::max<size_t>(2, digits(date.year1900)) + 6 + 2;
}

}  // namespace

EntryLines::EntryLines() : out_(std::make_unique<host::MemoryFile>(&text_), "entry") {}

shownentry EntryLines::take(const fileentry& file, char marker, entrycontext& context) {
  // Every entry is flushed whole, so the text holds this one alone.
  text_.clear();
  writeentry(out_, file, marker, context);
  out_.flush();
  shownentry shown{&file, marker == kNewMarker, {}};
  size_t skip = headwidth(file);
  for (size_t start = 0, end; (end = text_.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string_view line(text_.data() + start, end - start);
    shown.lines.emplace_back(line.substr(std::min(skip, line.size())));
    skip = kIndent;
  }
  return shown;
}

}  // namespace entries
