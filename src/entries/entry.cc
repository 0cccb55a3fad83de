#include "entries/entry.h"

#include <bit>
#include <cstring>

#include "host/format.h"

namespace entries {

namespace {

constexpr size_t kColumn = 46;
constexpr size_t kIndent = 32;  // blanks before each line below the first

// Lays out one description line, broken at the last blank within the
// column when it is wider; a remainder is one indented line whole, and so
// is a line that has no blank to break at.
template <typename Put>
void layoutline(std::string_view line, bool indented, Put& put) {
  if (line.size() > kColumn) {
    for (size_t blank = kColumn; blank >= 1; --blank) {
      if (line[blank] != ' ') continue;
      put(line.substr(0, blank), indented);
      line = line.substr(blank + 1);
      indented = true;
      break;
    }
  }
  put(line, indented);
}

// Where the first character that is no blank stands in `text` from `at`
// on; the end of the text when there is none. Continuation lines begin with
// up to 31 blanks: passed over eight at a time (make bench: the board of
// 120,000 files).
size_t skipblanks(std::string_view text, size_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020u;
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      if (uint64_t other = word ^ kEightBlanks) return at + static_cast<size_t>(std::countr_zero(other)) / 8;
    }
  }
  while (at < text.size() && text[at] == ' ') ++at;
  return at;
}

// The description proper: past the name and the blanks after its first
// blank `blank` (line ends don't stop this, so a name alone on its line
// takes its text from the first continuation line), and past a download
// counter such as "[03]". The end of the text when nothing follows.
size_t descriptionstart(std::string_view text, size_t blank) {
  size_t at = skipblanks(text, blank);
  if (startscounter(text.substr(at))) at = skipblanks(text, at + kCounterSize);
  return at;
}

// Where the first blank of a description text stands: most often right
// after the name, which is short, so looked for there without a call (make
// bench: the board of 120,000 files).
size_t firstblank(std::string_view text) {
  for (size_t at = 0; at < std::min<size_t>(text.size(), 16); ++at)
    if (text[at] == ' ') return at;
  return text.find(' ', 16);
}

// "%-12s %8lld %02d-%02d-%02d%c ": name, size, date and marker.
void writehead(dos::TextOut& out, const fileentry& entry, char marker) {
  packeddate date = unpackdate(entry.date);
  char fields[3 * host::kNumberChars];  // the size's digits and 13 more at most
  char* at = fields;
  *at++ = ' ';
  at = host::putnumber(at, entry.size, 8);
  *at++ = ' ';
  at = host::putnumber(at, date.year1900, 2, '0');
  *at++ = '-';
  at = host::putnumber(at, date.month, 2, '0');
  *at++ = '-';
  at = host::putnumber(at, date.day, 2, '0');
  *at++ = marker;
  *at++ = ' ';
  out.writeleft(entry.name, 12);
  out.writeplain(std::string_view(fields, static_cast<size_t>(at - fields)));
}

// The entry's description text and where it begins after the name;
// nullopt when there is none, which gives the lost text alone.
struct foundtext {
  std::string_view text;
  size_t at;
  bool emptyfirstline() const { return at == text.size() || text[at] == '\n'; }
};

std::optional<foundtext> entrytext(const fileentry& entry, const entrycontext& context) {
  std::optional<std::string_view> found;
  if (context.desc) found = getdesc(*context.desc, entry);
  size_t blank = found ? firstblank(*found) : std::string_view::npos;
  if (blank == std::string_view::npos) return std::nullopt;
  return foundtext{*found, descriptionstart(*found, blank)};
}

// Calls `put(line, indented)` for each line of the entry after its head,
// without the indentation that `indented` asks for and without its line
// end. The views are into the description text or the lost text. A text
// that starts with a line end gives the lost text and an empty line below
// it that is not indented. Returns whether the first line is the lost text.
template <typename Put>
bool layoutentry(const fileentry& entry, entrycontext& context, Put&& put) {
  std::optional<foundtext> found = entrytext(entry, context);
  if (!found) {
    put(context.losttext, false);
    return true;
  }
  // The text's lines in turn; a last one without a line end is laid out as
  // though one followed. Continuation lines lose their leading blanks.
  std::string_view text = found->text;
  size_t at = found->at;
  bool lost = found->emptyfirstline();
  if (lost) put(context.losttext, false);
  for (bool first = true;; first = false) {
    size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    if (!first) line.remove_prefix(skipblanks(line, 0));
    layoutline(line, !first, put);
    at = end + 1;
    if (at >= text.size()) break;
  }
  return lost;
}

}  // namespace

entrywritten writeentry(dos::TextOut& out, const fileentry& entry, char marker,
                        entrycontext& context, std::vector<std::string_view>* lines) {
  int64_t before = out.lines();
  writehead(out, entry, marker);
  bool lost = layoutentry(entry, context, [&](std::string_view line, bool indented) {
    out.writeline(line, indented ? kIndent : 0);
    if (lines) lines->push_back(line);
  });
  return {static_cast<int>(out.lines() - before), lost};
}

std::vector<std::string_view> entrylines(const fileentry& entry, entrycontext& context) {
  std::vector<std::string_view> lines;
  layoutentry(entry, context, [&](std::string_view line, bool) { lines.push_back(line); });
  return lines;
}

}  // namespace entries
