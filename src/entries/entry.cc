#include "entries/entry.h"

#include "host/format.h"

namespace entries {

namespace {

constexpr size_t kColumn = 46;
constexpr std::string_view kIndent = "                                ";  // 32 blanks

// Writes one description line, broken at the last blank within the column
// when it is wider; a remainder is written whole, and so is a line that has
// no blank to break at.
void writeline(host::TextOut& out, const std::string& line) {
  if (line.size() > kColumn) {
    for (size_t blank = kColumn; blank >= 1; --blank) {
      if (line[blank] != ' ') continue;
      out.write(std::string_view(line).substr(0, blank));
      out.write("\n");
      out.write(kIndent);
      out.write(std::string_view(line).substr(blank + 1));
      out.write("\n");
      return;
    }
  }
  out.write(line);
  out.write("\n");
}

// The description proper: past the name and the blanks after it (line ends
// don't stop this, so a name alone on its line takes its text from the first
// continuation line), and past a download counter such as "[03]".
size_t descriptionstart(std::string_view text) {
  size_t at = text.find(' ');
  at = text.find_first_not_of(' ', at);
  if (at == std::string_view::npos) return text.size();
  if (text[at] == '[' && at + 3 < text.size() && text[at + 3] == ']') {
    at = text.find_first_not_of(' ', at + 4);
    if (at == std::string_view::npos) return text.size();
  }
  return at;
}

}  // namespace

int writeentry(host::TextOut& out, const fileentry& entry, char marker,
               entrycontext& context) {
  int64_t before = out.lines();
  packeddate date = unpackdate(entry.date);
  out.write(host::format("%-12s %8lld %02d-%02d-%02d%c ", entry.name.c_str(),
                         static_cast<long long>(entry.size), date.year1900,
                         date.month, date.day, marker));

  std::string& text = context.descbuf;
  bool found = context.desc && getdesc(text, entry.name, entry.descpos, *context.desc);
  if (!found || text.find(' ') == std::string::npos) {
    out.write(context.losttext);
    out.write("\n");
    return static_cast<int>(out.lines() - before);
  }
  // A last piece without a line end is laid out as though one followed.
  if (text.back() != '\n') text += '\n';

  size_t at = descriptionstart(text);
  if (text[at] == '\n') {
    out.write(context.losttext);
    out.write("\n");
  }
  std::string line;
  bool skipblanks = false;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (c == '\n') {
      writeline(out, line);
      line.clear();
      if (at + 1 < text.size()) {
        out.write(kIndent);
        skipblanks = true;
      }
    } else if (c == ' ') {
      if (!skipblanks) line += c;
    } else {
      skipblanks = false;
      line += c;
    }
  }
  return static_cast<int>(out.lines() - before);
}

}  // namespace entries
