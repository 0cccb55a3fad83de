#include "areastool/commands.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "areas/arearec.h"
#include "areastool/board.h"
#include "driver/areaselection.h"
#include "dos/dospath.h"
#include "dos/textin.h"
#include "dos/textout.h"
#include "entries/description.h"
#include "entries/entry.h"
#include "host/console.h"
#include "host/controlbyte.h"
#include "host/cstring.h"
#include "host/format.h"
#include "host/memoryfile.h"
#include "listing/loadfiles.h"

namespace areastool {

namespace {

// One piece of the description file as the index reads it, without its
// line end and up to its first NUL; `number` is its line in the file, and
// `linestart` says whether the piece begins that line (the rest of a line
// longer than a read is a piece of its own).
struct descline {
  int number;
  uint64_t position;
  std::string text;
  bool linestart;
};

std::vector<descline> readdesclines(const entries::descfile& desc) {
  std::vector<descline> lines;
  dos::TextReader reader(desc.raw());
  std::string piece;
  int number = 1;
  bool linestart = true;
  for (uint64_t position = reader.tell(); reader.readline(entries::kDescLine, piece); position = reader.tell()) {
    std::string_view text = entries::cstring(piece);
    lines.push_back({number, position, std::string(text.substr(0, text.find('\n'))), linestart});
    linestart = piece.ends_with('\n');
    if (linestart) ++number;
  }
  return lines;
}

// The first word of a line, for a name spelt in other letter case.
std::string firstword(std::string_view text) {
  return std::string(text.substr(0, text.find_first_of(" \t")));
}

// The start of a line's text for a report: control bytes spelt out, a
// long text cut.
std::string quoted(std::string_view text) {
  constexpr size_t kShown = 32;
  std::string shown = "\"";
  for (char c : text.substr(0, kShown)) {
    if (c == '\t')
      shown += "\\t";
    else if (host::iscontrol(c))
      shown += host::format("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    else
      shown += c;
  }
  return shown + (text.size() > kShown ? "...\"" : "\"");
}

// Whether the file's entry shows the lost text. The entry is written twice
// with lost texts of different length; only one that shows it differs.
bool getslosttext(const entries::fileentry& file, entries::entrycontext& context) {
  size_t sizes[2];
  const char* losttexts[2] = {"", "?"};
  for (int i = 0; i < 2; ++i) {
    std::string written;
    context.losttext = losttexts[i];
    dos::TextOut out(std::make_unique<host::MemoryFile>(&written), "entry");
    entries::writeentry(out, file, ' ', context);
    static_cast<void>(out.close());  // held in memory: nothing to fail
    sizes[i] = written.size();
  }
  return sizes[0] != sizes[1];
}

std::string lostreason(const std::string& name, const std::vector<descline>& lines) {
  // The lookup takes the first line that starts with the name.
  for (const descline& line : lines) {
    if (!line.text.starts_with(name)) continue;
    std::string_view rest = std::string_view(line.text).substr(name.size());
    if (rest.starts_with('\t'))
      return host::format("entry line %d has a tab after the name instead of a blank",
                          line.number);
    if (rest.empty())
      return host::format("entry line %d holds the name alone, and no continuation line follows", line.number);
    if (rest.find_first_not_of(' ') == std::string_view::npos)
      return host::format("entry line %d holds the name and blanks only: the lost text and an empty line "
                          "come before the continuation lines",
                          line.number);
    return host::format("entry line %d has no description after the name", line.number);
  }
  for (const descline& line : lines) {
    if (entries::entrylinename(line.text) && dos::sameignoringcase(firstword(line.text), name))
      return host::format(
          "entry line %d spells it %s; the letter case must match the directory",
          line.number, firstword(line.text).c_str());
  }
  return "no entry line";
}

struct checktotals {
  int lostfiles = 0;
  int lostwords = 0;
  int longlines = 0;
  int cut = 0;
  int leftout = 0;
  int straylines = 0;
  int lostlines = 0;  // lines that are neither entry nor continuation, and the like
  int utf8 = 0;
  int unavailable = 0;

  int all() const {
    return lostfiles + lostwords + longlines + cut + leftout + straylines + lostlines + utf8 + unavailable;
  }
};

std::vector<std::string_view> wordsof(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = 0; (at = text.find_first_not_of(" \t\n", at)) != std::string_view::npos;) {
    size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The words of a description text (the name and a download counter left
// aside) that the entry the listing shows doesn't hold, in order.
std::string lostwords(std::string_view text, const std::string& name, const std::vector<std::string_view>& shown) {
  std::string_view rest = text.substr(std::min(name.size(), text.size()));
  rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(' ')));
  if (entries::startscounter(rest)) rest.remove_prefix(entries::kCounterSize);
  std::vector<std::string_view> written;
  for (std::string_view line : shown)
    for (std::string_view word : wordsof(line)) written.push_back(word);
  std::string lost;
  size_t next = 0;
  for (std::string_view word : wordsof(rest)) {
    size_t found = next;
    while (found < written.size() && written[found] != word) ++found;
    if (found < written.size()) {
      next = found + 1;
      continue;
    }
    if (!lost.empty()) lost += ' ';
    lost.append(word);
  }
  return lost;
}

// The names of a directory, for the one a line begins with, as the lookup
// takes a line that begins with a file's name for that file's entry line.
class namestarts {
 public:
  explicit namestarts(const entries::filetable& table) {
    for (const entries::fileentry& file : table) {
      names_.insert(file.name);
      lengths_.insert(file.name.size());
    }
  }
  // The longest name that `text` begins with; nullptr for none.
  const std::string* of(std::string_view text) const {
    for (auto length = lengths_.rbegin(); length != lengths_.rend(); ++length) {
      if (*length > text.size()) continue;
      auto found = names_.find(text.substr(0, *length));
      if (found != names_.end()) return &*found;
    }
    return nullptr;
  }

 private:
  std::set<std::string, std::less<>> names_;
  std::set<size_t> lengths_;
};

// Whether DOS would take every character of `token` in a file name: a
// heading such as "===" is no entry line of a file that is gone.
bool namecharacters(std::string_view token) {
  return std::none_of(token.begin(), token.end(), [](char c) {
    return host::iscontrol(c) || std::string_view("\"*+,/:;<=>?[\\]|").find(c) != std::string_view::npos;
  });
}

// Walks the lines of the description file as the lookups do and reports
// every line whose text doesn't reach the listing: the rest of a line too
// long for one read, entry lines of files that are gone, earlier entry
// lines of a file, and lines that are neither entry nor continuation line,
// or that continue no description.
class linecheck {
 public:
  linecheck(const std::vector<descline>& lines, const entries::filetable& table, std::string& report,
            checktotals& sums)
      : lines_(lines), table_(table), names_(table), report_(report), sums_(sums) {}

  void run() {
    for (size_t i = 0; i < lines_.size(); ++i) {
      const descline& line = lines_[i];
      if (!line.linestart)
        restofline(i);
      else if (const std::string* name = names_.of(line.text))
        entryline(line, *name);
      else if (entries::continuationof(line.text))
        continuationline(line);
      else
        otherline(line);
    }
    endstray();
  }

 private:
  // An entry line of a file that the directory doesn't hold.
  struct strayentry {
    int line;
    std::string word;
    std::string hint;
    int continuations = 0;
  };

  // The rest of line `i`, longer than a read, is a line of its own: it goes
  // on the description only when it looks like a continuation line.
  void restofline(size_t i) {
    const descline& line = lines_[i];
    if (!current_ || entries::continuationof(line.text)) return;
    size_t restsize = 0;
    for (size_t j = i; j < lines_.size() && !lines_[j].linestart; ++j) restsize += lines_[j].text.size();
    ++sums_.longlines;
    report_ += host::format("  %-12s  line %d is longer than %zu characters: its last %zu, %s, don't reach "
                            "the listing\n",
                            current_->c_str(), line.number, entries::kDescLine, restsize, quoted(line.text).c_str());
    endedby_ = host::format("line %d, too long, ended the description of %s", line.number, current_->c_str());
    current_ = nullptr;
  }

  // A line that begins with the name of a file of the directory.
  void entryline(const descline& line, const std::string& name) {
    endstray();
    auto file = std::lower_bound(table_.begin(), table_.end(), name,
                                 [](const entries::fileentry& entry, const std::string& key) { return entry.name < key; });
    if (entries::entrylinename(line.text) == name && file->descpos != static_cast<int64_t>(line.position)) {
      ++sums_.lostlines;
      report_ += host::format("  %-12s  line %d is an earlier entry line: the one on line %d is used\n",
                              name.c_str(), line.number, numberat(file->descpos));
    }
    current_ = above_ = under_ = &name;
    aboveline_ = line.number;
  }

  void continuationline(const descline& line) {
    if (current_) return;
    if (stray_) {
      ++stray_->continuations;
      return;
    }
    ++sums_.lostlines;
    report_ += host::format("  line %-4d %s continues no description: %s\n", line.number, quoted(line.text).c_str(),
                            endedby_.empty() ? "no entry line is above it" : endedby_.c_str());
  }

  // Any other line ends the description above.
  void otherline(const descline& line) {
    std::string_view text = line.text;
    endstray();
    if (current_) endedby_ = host::format("line %d ended the description of %s", line.number, current_->c_str());
    current_ = nullptr;
    if (text.find_first_not_of(" \t") == std::string_view::npos) {  // holds no text
      under_ = nullptr;
      return;
    }
    if (std::optional<std::string_view> named = entries::entrylinename(text); named && namecharacters(*named)) {
      std::string word(*named);
      auto other = std::find_if(table_.begin(), table_.end(), [&](const entries::fileentry& file) {
        return dos::sameignoringcase(file.name, word);
      });
      stray_ = strayentry{line.number, word, other == table_.end() ? "" : " (the directory has " + other->name + ")"};
      under_ = nullptr;
      return;
    }
    ++sums_.lostlines;
    if (under_)
      report_ += host::format("  line %-4d %s under %s (line %d) is no continuation line: %s\n", line.number,
                              quoted(text).c_str(), under_->c_str(), aboveline_, entries::kContinuationRule);
    else if (above_)
      report_ += host::format("  line %-4d %s below %s (line %d) belongs to no entry\n", line.number,
                              quoted(text).c_str(), above_->c_str(), aboveline_);
    else
      report_ += host::format("  line %-4d %s belongs to no entry\n", line.number, quoted(text).c_str());
  }

  void endstray() {
    if (!stray_) return;
    ++sums_.straylines;
    std::string more = stray_->continuations == 0
                           ? ""
                           : host::format(host::plural(stray_->continuations, " (with %d continuation line)",
                                                       " (with %d continuation lines)"),
                                          stray_->continuations);
    report_ += host::format("  line %-4d %-12s  names no file in the directory%s%s\n", stray_->line,
                            stray_->word.c_str(), stray_->hint.c_str(), more.c_str());
    stray_.reset();
  }

  // The number of the line that begins at `position`.
  int numberat(int64_t position) const {
    return std::find_if(lines_.begin(), lines_.end(), [&](const descline& line) {
             return static_cast<int64_t>(line.position) == position;
           })->number;
  }

  const std::vector<descline>& lines_;
  const entries::filetable& table_;
  namestarts names_;
  std::string& report_;
  checktotals& sums_;
  const std::string* current_ = nullptr;  // the file whose description goes on
  const std::string* above_ = nullptr;    // the last entry line above, and its line
  int aboveline_ = 0;
  // The file of the entry line that the lines since are below, with no
  // empty line or other entry line between: lines meant to continue it.
  const std::string* under_ = nullptr;
  std::string endedby_;  // why the last description above ended
  std::optional<strayentry> stray_;
};

// The files beyond the table's capacity, which the listing leaves out.
std::string overflowreport(const listing::leftout& left, checktotals& sums) {
  if (left.overflown.empty()) return {};
  sums.leftout += static_cast<int>(left.overflown.size());
  std::string names;
  for (const std::string& name : left.overflown) {
    names += ' ';
    names += name;
  }
  return host::format(host::plural(static_cast<long long>(left.overflown.size()),
                                   "  %zu file beyond the %zu of an area is left out:%s\n",
                                   "  %zu files beyond the %zu of an area are left out:%s\n"),
                      left.overflown.size(), entries::kMaxFiles, names.c_str());
}

// The files of the table whose description doesn't reach the listing
// whole, and why.
void checkfiles(const entries::filetable& table, const entries::descindex& index, const entries::descfile& desc,
                const std::vector<descline>& lines, std::string& report, checktotals& sums) {
  entries::entrycontext context{&index, {}};
  for (const entries::fileentry& file : table) {
    if (getslosttext(file, context)) {
      ++sums.lostfiles;
      std::string reason = desc.readable() ? lostreason(file.name, lines) : "no description file";
      report += host::format("  %-12s  lost text: %s\n", file.name.c_str(), reason.c_str());
      continue;
    }
    std::optional<std::string_view> text = entries::getdesc(index, file);
    if (!text) continue;
    if (text->size() >= entries::kDescCapacity) {
      ++sums.cut;
      report += host::format("  %-12s  the description is cut at %zu characters\n", file.name.c_str(),
                             entries::kDescCapacity);
    }
    std::string lost = lostwords(*text, file.name, entries::entrylines(file, context));
    if (lost.empty()) continue;
    ++sums.lostwords;
    auto entryline = std::find_if(lines.begin(), lines.end(),
                                  [&](const descline& line) { return line.text.starts_with(file.name); });
    report += host::format("  %-12s  line %d: \"%s\" doesn't reach the listing\n", file.name.c_str(),
                           entryline == lines.end() ? 0 : entryline->number, lost.c_str());
  }
}

// The report of one listed area; empty when all is well.
std::string checkarea(board& view, const areas::arearec& area, checktotals& sums) {
  std::optional<std::string> dir = view.paths.tohost(listing::areadirectory(area.filepath));
  if (!dir || view.fs.kind(*dir) != host::FileKind::directory) {
    ++sums.unavailable;
    return "  " + whereis(view, listing::areadirectory(area.filepath), "directory", host::FileKind::directory) +
           "\n";
  }
  entries::filetable table;
  listing::leftout left = listing::loadfiles(view.fs, *dir, table, view.days, true);
  listing::sortfiles(table);
  entries::descfile desc;
  std::optional<std::string> listpath = view.paths.tohost(area.listpath);
  if (listpath) desc.load(view.fs, *listpath);
  entries::descindex index = entries::indexdesc(desc, table);
  std::vector<descline> lines = readdesclines(desc);

  std::string report;
  if (!desc.readable()) {
    ++sums.unavailable;
    report += "  " + whereis(view, area.listpath, "description file", host::FileKind::regular) + "\n";
  } else if (host::looksutf8(desc.text())) {
    ++sums.utf8;
    std::string path = host::shellword(*listpath);
    report += host::format("  %s is UTF-8 text, which the listing shows as code page 437; convert it with\n"
                           "    iconv -f UTF-8 -t CP437 %s > %s.437 && mv %s.437 %s\n",
                           area.listpath.c_str(), path.c_str(), path.c_str(), path.c_str(), path.c_str());
  }
  report += overflowreport(left, sums);
  checkfiles(table, index, desc, lines, report, sums);
  linecheck(lines, table, report, sums).run();
  return report;
}

// The closing line of check: each count with its words.
std::string checksummary(const checktotals& sums) {
  std::string parts[] = {
      host::format(host::plural(sums.lostfiles, "%d file would get the lost text", "%d files would get the lost text"),
                   sums.lostfiles),
      host::format(host::plural(sums.lostwords, "%d file loses words", "%d files lose words"), sums.lostwords),
      host::format(host::plural(sums.longlines, "%d line is longer than %zu characters",
                                "%d lines are longer than %zu characters"),
                   sums.longlines, entries::kDescLine),
      host::format(host::plural(sums.cut, "%d description is cut", "%d descriptions are cut"), sums.cut),
      host::format(host::plural(sums.leftout, "%d file is left out beyond %zu", "%d files are left out beyond %zu"),
                   sums.leftout, entries::kMaxFiles),
      host::format(host::plural(sums.straylines, "%d entry line names no file", "%d entry lines name no file"),
                   sums.straylines),
      host::format(host::plural(sums.lostlines, "%d other line doesn't reach the listing",
                                "%d other lines don't reach the listing"),
                   sums.lostlines),
      host::format(host::plural(sums.utf8, "%d description file is UTF-8", "%d description files are UTF-8"),
                   sums.utf8),
      host::format(host::plural(sums.unavailable, "%d area misses its directory or description file",
                                "%d areas miss their directory or description file"),
                   sums.unavailable),
  };
  std::string text = "\n";
  for (const std::string& part : parts) text += (text.size() > 1 ? "; " : "") + part;
  return text + ".\n";
}

// 0 when every text reaches the listing, 1 when some doesn't.
int checkareas(board& view, std::ostream& out) {
  std::string text;
  checktotals sums;
  int number = 0;
  for (const areas::arearec& area : view.records) {
    ++number;
    if (areas::judgearea(area, driver::areaselection(view.values)) != areas::verdict::listed) continue;
    std::string report = checkarea(view, area, sums);
    text += host::format("Area %d %s (%s)%s\n", number, area.name.c_str(), area.filepath.c_str(),
                         report.empty() ? ": every line reaches the listing" : "");
    text += report;
  }
  text += checksummary(sums);
  out << shownreport(text);
  return sums.all() > 0 ? 1 : 0;
}

}  // namespace

int check(const std::string& deffile, host::Fs& fs, std::ostream& out, std::ostream& err) {
  return withboard(deffile, fs, err, 2, [&](board& view) { return checkareas(view, out); });
}

}  // namespace areastool
