/*
 * Turns an area file into text and back, and explains for a given definition file which areas a
 * run lists and which description text it loses. areastool picks the command by its arguments;
 * build and dump work on plain host paths, while list and check go through withboard, which reads
 * the set-up and hands over a board of references. Both judge areas with the same selection, and
 * check then loads each listed area's files and descriptions and compares them with the entries
 * the listing code writes. Texts stay in code page 437 inside and become UTF-8 only on their way
 * out.
 */
#include "driver/areastool.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

#include "areas/arearec.h"
#include "driver/areaselection.h"
#include "driver/areastool_source.h"
#include "driver/run.h"
#include "driver/setup.h"
#include "entries/description.h"
#include "entries/entry.h"
#include "host/console.h"
#include "host/cstring.h"
#include "host/dospath.h"
#include "host/format.h"
#include "host/textin.h"
#include "host/textout.h"
#include "listing/loadfiles.h"

namespace driver {

namespace {

constexpr const char* kUsage =
    "Usage: velkaro-areas COMMAND ARGUMENTS\n"
    "\n"
    "  build SOURCE FILECFG.PRO  build the area file from its text source\n"
    "  dump FILECFG.PRO          print the text source of an area file\n"
    "  list DEFFILE              show every area record and whether a run of\n"
    "                            velkaro with this definition file lists it\n"
    "  check DEFFILE             show the files of the listed areas that would\n"
    "                            get the lost text, and entry lines of the\n"
    "                            description files that name no file\n"
    "  --help                    show this text\n"
    "  --version                 show the version\n"
    "\n"
    "The source is UTF-8 text; its format is described in velkaro-areas(1).\n";

// Console text of the shared set-up (code page 437) shown in UTF-8.
class StreamConsole : public host::Console {
 public:
  explicit StreamConsole(std::ostream& out) : out_(out) {}
  // Code page 437 has one byte for each character, so a text may be cut anywhere between two calls
  // and still converts rightly.
  void write(std::string_view text) override { out_ << host::cp437toutf8(text); }

 private:
  std::ostream& out_;
};

struct areafile {
  std::vector<areas::arearec> records;
  size_t tailbytes = 0;  // a last piece shorter than a record
};

// Nothing comes back only when the file can't be read. A file shorter than one record is no
// failure: it gives no records and a tail.
std::optional<areafile> readareafile(host::Fs& fs, const std::string& hostpath) {
  std::optional<std::string> raw = host::readall(fs, hostpath);
  if (!raw) return std::nullopt;
  areafile file;
  std::string_view rest = *raw;
  // `rest` is a view into `raw` and shrinks by one record a round, so decodearea gets exactly
  // kRecordSize bytes and what is left at the end is the tail.
  for (; rest.size() >= areas::kRecordSize; rest.remove_prefix(areas::kRecordSize))
    file.records.push_back(areas::decodearea(rest.substr(0, areas::kRecordSize)));
  file.tailbytes = rest.size();
  return file;
}

// A warning only: the callers go on with the whole records, and their exit status doesn't change.
// `name` is the path as the user knows it, a host path from dump and a DOS path from withboard.
void reporttail(const areafile& file, const std::string& name, std::ostream& err) {
  if (file.tailbytes > 0)
    err << "velkaro-areas: " << name << ": the last " << file.tailbytes
        << " bytes are no whole record of " << areas::kRecordSize << " bytes and are ignored\n";
}

// A target such as C:\PB\FILECFG.PRO would become a file of that name here;
// where the host has drive letters it is the host's own path.
bool looksdos(const std::string& path) {
  if (host::kDriveLetters) return false;
  // The cast keeps isalpha defined for bytes above 0x7F, which may be negative as a char. Either
  // sign is enough: "c:FILECFG.PRO" has the drive, "PB\FILECFG.PRO" the backslash.
  bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  return drive || path.find('\\') != std::string::npos;
}

// Everything that can be wrong with the source is found before a file is opened for writing, and
// each failure returns 1 with the target untouched. The target's form comes first, before the
// source is even read.
int build(const std::string& sourcename, const std::string& target, host::Fs& fs,
          std::ostream& out, std::ostream& err) {
  if (looksdos(target)) {
    err << "velkaro-areas: " << target << " is a DOS path; give the area file's path on this host,"
        << " e.g. drive_c/pb/FILECFG.PRO\n";
    return 1;
  }
  host::Status read;
  std::optional<std::string> source = host::readall(fs, sourcename, &read);
  if (!source) {
    err << "velkaro-areas: can't read " << sourcename << ": " << read.error << "\n";
    return 1;
  }
  // Converted before it is parsed, so that the parser measures a value in the bytes the record
  // will hold: an umlaut takes two bytes in UTF-8 but one here.
  host::cp437result text = host::utf8tocp437(*source);
  if (!text.problem.empty()) {
    long line = 1 + std::count(source->begin(), source->begin() + static_cast<long>(text.badat), '\n');
    err << "velkaro-areas: " << sourcename << ":" << line << ": " << text.problem << "\n";
    return 1;
  }
  parsedsource parsed = parsesource(text.text);
  if (parsed.error) {
    // The message can quote the source, which is in code page 437 by now, so it goes back to
    // UTF-8. The problem reported above is written as it comes.
    err << "velkaro-areas: " << sourcename << ":" << parsed.error->line << ": "
        << host::cp437toutf8(parsed.error->message) << "\n";
    return 1;
  }
  std::string bytes;
  for (const areas::arearec& area : parsed.records) bytes += areas::encodearea(area);

  // Written aside and renamed, so that a failed build leaves the old file.
  std::string temporary = target + ".new";
  // Holds the first failure of the steps below; each step runs only if those before it went well,
  // except close, which always runs.
  host::Status status;
  auto file = fs.openwrite(temporary, host::OpenMode::create, &status);
  if (file) {
    status = file->append(bytes);
    // Synced before the rename, so that the target's name doesn't come to stand for data that
    // hasn't reached the disk.
    if (status.ok) status = file->sync();
    // Closed even after a failed append, and before the rename, since Windows can refuse to rename
    // an open file. Its own result counts only if nothing failed earlier.
    host::Status closed = file->close();
    if (status.ok) status = closed;
    if (status.ok) status = fs.rename(temporary, target);
    // Also reached when only the rename failed. The result of the removal is dropped, because
    // `status` already says what went wrong.
    if (!status.ok) fs.remove(temporary);
  }
  if (!file || !status.ok) {
    err << "velkaro-areas: can't write " << target << ": " << status.error << "\n";
    return 1;
  }
  out << target << ": " << parsed.records.size() << " area records\n";
  return 0;
}

// Only the source text goes to `out`; the note on a tail goes to `err`, so that redirected output
// can be handed to build as it is.
int dump(const std::string& name, host::Fs& fs, std::ostream& out, std::ostream& err) {
  std::optional<areafile> file = readareafile(fs, name);
  if (!file) {
    err << "velkaro-areas: can't read " << name << "\n";
    return 1;
  }
  reporttail(*file, name, err);
  out << host::cp437toutf8(writesource(file->records));
  return 0;
}


// The board as a run with one definition file sees it.
struct board {
  // References into the locals of withboard: a board is good only while `inspect` runs and must
  // not be kept.
  host::Fs& fs;
  const settings& values;
  host::DosPaths& paths;
  const std::vector<areas::arearec>& records;
};

// Reads the definition file and the area file as a run does, then hands the
// board to `inspect`. Problems are told on `err` in the run's own words.
// `inspect` gives the exit status; `cantrun` is the one when the board
// can't be read.
int withboard(const std::string& arg, host::Fs& fs, std::ostream& err, int cantrun,
              const std::function<int(board&)>& inspect) {
  // Declared before `paths`, which is built with it, so that it is destroyed after it.
  StreamConsole console(err);
  std::string deffile = arg.empty() ? "VELKARO.DEF" : arg;
  std::optional<std::string> deftext = readdefinition(fs, deffile, console);
  if (!deftext) return cantrun;
  std::optional<settings> values = readsettings(*deftext, deffile, console);
  if (!values) return cantrun;
  host::DosPaths paths = drivepaths(fs, *deftext, deffile, console);
  std::optional<std::string> areapath = paths.tohost(values->filecfg);
  // A drive without a key and a file that can't be read end alike, with the message that names the
  // DOS path from the definition file.
  std::optional<areafile> file = areapath ? readareafile(fs, *areapath) : std::nullopt;
  if (!file) {
    console.printf("FILECFG.PRO not found: %s\n", values->filecfg.c_str());
    return cantrun;
  }
  reporttail(*file, values->filecfg, err);
  // The settings, paths and records stay in this frame until `inspect` has returned, and its
  // result is passed on unchanged.
  board view{fs, *values, paths, file->records};
  return inspect(view);
}

// Where a DOS path of the board leads on this host, said for a report.
std::string whereis(board& view, const std::string& dospath, const char* what,
                    host::FileKind wanted) {
  // Three outcomes: the drive has no key, as "directory: drive has no DRIVE_D key" for D:\FILES\;
  // the path leads to nothing of the wanted kind; or it is found. A directory where a regular file
  // is wanted counts as not found. The host path is shown in the last two, so that a wrong drive
  // key can be recognised.
  std::optional<std::string> hostpath = view.paths.tohost(dospath);
  if (!hostpath)
    return host::format("%s: drive has no %s key", what, host::drivekey(dospath[0]).c_str());
  if (view.fs.kind(*hostpath) != wanted)
    return host::format("%s NOT FOUND (%s)", what, hostpath->c_str());
  return host::format("%s found (%s)", what, hostpath->c_str());
}

// Puts together the last column of list for an area that a run takes: the directory, the count of
// its files as the listing loads them, and the description file. A missing directory or file
// changes the words but not the "yes", because the decision rests on the record and the settings
// alone.
std::string listedtext(board& view, const areas::arearec& area) {
  std::string text = "yes; " + whereis(view, listing::areadirectory(area.filepath), "directory",
                                       host::FileKind::directory);
  // whereis gives only words, so the path is resolved again here; the files are counted only where
  // the directory exists.
  if (std::optional<std::string> dir = view.paths.tohost(listing::areadirectory(area.filepath));
      dir && view.fs.kind(*dir) == host::FileKind::directory) {
    entries::filetable table;
    listing::leftout left = listing::loadfiles(view.fs, *dir, table);
    text += host::format(", %zu files", table.size());
    if (left.overflow > 0) text += host::format(" (%zu more left out)", left.overflow);
    if (!left.unservable.empty())
      text += host::format(" (%zu with control bytes in the name left out)", left.unservable.size());
  }
  return text + "; " + whereis(view, area.listpath, "description file", host::FileKind::regular);
}

// Says in words what judgearea decided, with the setting that decided it. checkareas asks the same
// question with the same selection, so both commands agree on which areas are listed.
std::string verdicttext(board& view, const areas::arearec& area) {
  const settings& values = view.values;
  switch (areas::judgearea(area, areaselection(values))) {
    case areas::verdict::listed:
      return listedtext(view, area);
    case areas::verdict::emptyslot:
      return "no: empty slot";
    case areas::verdict::abovelevel:
      return host::format("no: level %u above FILEACCESS %u", area.level, values.fileaccess);
    case areas::verdict::excludedflag: {
      // Finds the first letter, in the order of the setting, that the area carries: with QX and an
      // area flagged A and X, Q doesn't match and X is named. The result is used without a test
      // for the end, relying on judgearea to give this verdict only when a letter matches.
      auto flag = std::find_if(values.notfileflags.begin(), values.notfileflags.end(),
                               [&](char letter) { return areas::flagset(letter, area.flags) == 1; });
      return host::format("no: carries flag %c of !FILEFLAGS %s", *flag,
                          values.notfileflags.c_str());
    }
    case areas::verdict::noneofflags:
      return host::format("no: carries none of FILEFLAGS %s", values.fileflags.c_str());
  }
  // Reached only by a value outside the cases. Without a default, a compiler can point out a
  // verdict that is added to the enum but not here.
  return {};
}

void listareas(board& view, std::ostream& out) {
  std::string text = host::format(
      "FILECFG %s, FILEACCESS %u, !FILEFLAGS %s, FILEFLAGS %s\n\n", view.values.filecfg.c_str(),
      view.values.fileaccess, view.values.notfileflags.c_str(), view.values.fileflags.c_str());
  // One format for the heading and the rows keeps the columns in line. The widths count bytes,
  // which are characters in code page 437, so the text is converted as a whole after padding;
  // converted earlier, each umlaut would shift the columns behind it. A longer value isn't cut and
  // pushes the rest to the right.
  const char* row = "%4s  %-28s %5s  %-6s  %-28s %-20s  %s\n";
  text += host::format(row, "No.", "Name", "Level", "Flags", "Listpath", "Filepath", "Listed");
  int number = 0;
  for (const areas::arearec& area : view.records) {
    // Every record counts, empty slots too, so the number is the record's place in the file and
    // the same one that check prints.
    ++number;
    text += host::format(row, std::to_string(number).c_str(), area.name.c_str(),
                         std::to_string(area.level).c_str(), flagletters(area.flags).c_str(),
                         area.listpath.c_str(), area.filepath.c_str(),
                         verdicttext(view, area).c_str());
  }
  out << host::cp437toutf8(text);
}

// One piece of the description file as the index reads it, without its
// line end; `number` is its line in the file, and `linestart` says whether
// the piece begins that line (the rest of a line longer than a read is a
// piece of its own).
struct descline {
  int number;
  std::string text;
  bool linestart;
};

std::vector<descline> readdesclines(const entries::descfile& desc) {
  std::vector<descline> lines;
  host::TextReader reader(desc.raw());
  std::string piece;
  int number = 1;
  bool linestart = true;
  while (reader.readline(entries::kDescLine, piece)) {
    // The text is cut at a NUL and at the line end, and copied, because `piece` is filled anew by
    // the next read.
    std::string_view text = host::cstring(piece);
    lines.push_back({number, std::string(text.substr(0, text.find('\n'))), linestart});
    linestart = piece.ends_with('\n');
    if (linestart) ++number;
  }
  return lines;
}

// The first word of a line, for a name spelt in other letter case.
std::string firstword(std::string_view text) {
  // Without a blank or tab the whole text is the word; a text that begins with one gives an empty
  // word.
  return std::string(text.substr(0, text.find_first_of(" \t")));
}

// Whether the file's entry shows the lost text. The entry is written twice
// with lost texts of different length; only one that shows it differs.
bool getslosttext(const entries::fileentry& file, entries::entrycontext& context) {
  size_t sizes[2];
  // One is empty and the other has one character, so an entry that shows the lost text must differ
  // in size. The second stays in `context` afterwards, which doesn't matter to checkarea: it goes
  // on with the context only for entries that don't show it.
  const char* losttexts[2] = {"", "?"};
  for (int i = 0; i < 2; ++i) {
    std::string written;
    context.losttext = losttexts[i];
    host::TextOut out(std::make_unique<host::MemoryFile>(&written), "entry");
    entries::writeentry(out, file, ' ', context);
    // Closed before the size is taken, so that nothing `out` may still hold is missing from
    // `written`.
    out.close();
    sizes[i] = written.size();
  }
  return sizes[0] != sizes[1];
}

// Two passes: the first takes the line that starts with the name exactly and explains why it gives
// no text; only if there is none does the second look for the name in other letter case. Called
// only for files already known to get the lost text, so an entry line that matches must have some
// reason.
std::string lostreason(const std::string& name, const std::vector<descline>& lines) {
  // The lookup takes the first line that starts with the name.
  for (const descline& line : lines) {
    if (!line.text.starts_with(name)) continue;
    // The view is made before substr, because substr of the string itself would give a temporary
    // that `rest` would outlive.
    std::string_view rest = std::string_view(line.text).substr(name.size());
    if (rest.starts_with('\t'))
      return host::format("entry line %d has a tab after the name instead of a blank",
                          line.number);
    // Has to come before the test for blanks, which an empty text would pass as well.
    if (rest.empty())
      return host::format("entry line %d holds the name alone, and no continuation line follows", line.number);
    if (rest.find_first_not_of(' ') == std::string_view::npos)
      return host::format("entry line %d holds the name and blanks only: the lost text and an empty line "
                          "come before the continuation lines",
                          line.number);
    return host::format("entry line %d has no description after the name", line.number);
  }
  for (const descline& line : lines) {
    if (entries::entrylinename(line.text) && host::sameignoringcase(firstword(line.text), name))
      return host::format(
          "entry line %d spells it %s; the letter case must match the directory",
          line.number, firstword(line.text).c_str());
  }
  return "no entry line";
}

// Sums over all areas, which also decide the exit status of check. A file counts in at most one of
// `lostfiles`, `cut` and `lostwords`, as checkarea leaves it after the first finding; a directory
// shared by two listed areas counts twice.
struct checktotals {
  int lostfiles = 0;
  int lostwords = 0;
  int longlines = 0;
  int cut = 0;
  int leftout = 0;
  int straylines = 0;
};

// The words are views into `text`, which has to outlive them.
std::vector<std::string_view> wordsof(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t at = 0; (at = text.find_first_not_of(" \t\n", at)) != std::string_view::npos;) {
    // The last word has no blank after it; min turns that "not found" into the end of the text,
    // where the next search stops the loop.
    size_t end = std::min(text.find_first_of(" \t\n", at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// The words of a description text (the name and a download counter left
// aside) that the entry the listing shows doesn't hold, in order.
std::string lostwords(std::string_view text, const std::string& name, const std::vector<std::string_view>& shown) {
  std::vector<std::string_view> raw = wordsof(text.substr(std::min(name.size(), text.size())));
  // Drops a first word such as "[02]": four characters in square brackets, whatever stands between
  // them.
  if (!raw.empty() && raw[0].size() == 4 && raw[0][0] == '[' && raw[0][3] == ']') raw.erase(raw.begin());
  std::vector<std::string_view> written;
  for (std::string_view line : shown)
    for (std::string_view word : wordsof(line)) written.push_back(word);
  std::string lost;
  size_t next = 0;
  // Each word is looked for behind the last one found, so order and repetition count. With "Two
  // words lose" and a shown "words lose", the search for "Two" runs to the end and leaves `next`
  // where it was, so that "words" is still found and only "Two" is lost. Words must match whole:
  // one that is split over two lines counts as lost.
  for (std::string_view word : raw) {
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

// Whether a line would go on a description, as the lookup reads it.
bool continues(std::string_view text) {
  // A line of 13 or more blanks and nothing else counts too, because "not found" is greater than
  // 13.
  return (text.size() >= 13 && text.find_first_not_of(' ') >= 13) || text.starts_with(" +") ||
         text.starts_with('+') || text.starts_with('!');
}

// The report of one listed area; empty when all is well.
std::string checkarea(board& view, const areas::arearec& area, checktotals& sums) {
  // An area without a directory gets this one line and adds nothing to the sums, so on its own it
  // doesn't change the exit status.
  std::optional<std::string> dir = view.paths.tohost(listing::areadirectory(area.filepath));
  if (!dir || view.fs.kind(*dir) != host::FileKind::directory)
    return "  " + whereis(view, listing::areadirectory(area.filepath), "directory", host::FileKind::directory) + "\n";
  entries::filetable table;
  listing::leftout left = listing::loadfiles(view.fs, *dir, table);
  // The binary search for entry names further down needs the table in order of name.
  listing::sortfiles(table);
  entries::descfile desc;
  // A description path on a drive without a key leaves `desc` unloaded. The check goes on, since
  // the files of the area still have to be reported.
  if (std::optional<std::string> listpath = view.paths.tohost(area.listpath))
    desc.load(view.fs, *listpath);
  entries::descindex index = entries::indexdesc(desc, table);
  std::vector<descline> lines = readdesclines(desc);

  std::string report;
  if (!desc.readable())
    report += "  " + whereis(view, area.listpath, "description file", host::FileKind::regular) + "\n";
  if (!left.overflown.empty()) {
    sums.leftout += static_cast<int>(left.overflown.size());
    std::string names;
    for (const std::string& name : left.overflown) {
      names += ' ';
      names += name;
    }
    report += host::format("  %zu files beyond the %zu of an area are left out:%s\n", left.overflown.size(),
                           entries::kMaxFiles, names.c_str());
  }
  // Points to `index`, which must live as long as the context is used.
  entries::entrycontext context{&index, {}, {}};
  for (const entries::fileentry& file : table) {
    // The lost text is the one finding for such a file; comparing words would only repeat it.
    if (getslosttext(file, context)) {
      ++sums.lostfiles;
      std::string reason = desc.readable() ? lostreason(file.name, lines) : "no description file";
      report += host::format("  %-12s  lost text: %s\n", file.name.c_str(), reason.c_str());
      continue;
    }
    std::optional<std::string_view> text = entries::getdesc(index, file.name);
    if (!text) continue;
    // The text is cut already when it comes from the index, so its missing words can't be found by
    // comparing it with the listing. That is why the size decides, and why the words aren't
    // compared after it.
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
  // The rest of a line longer than a read is read as a line of its own,
  // which ends the description it was part of.
  for (size_t i = 1; i < lines.size(); ++i) {
    const descline& rest = lines[i];
    if (rest.linestart || continues(rest.text)) continue;
    // Goes back to the piece that begins the line, since only that one tells whether the line
    // belongs to a description at all.
    size_t first = i;
    while (first > 0 && !lines[first].linestart) --first;
    bool described = continues(lines[first].text) ||
                     std::any_of(table.begin(), table.end(), [&](const entries::fileentry& file) {
                       return lines[first].text.starts_with(file.name);
                     });
    // Reports a long line once, at its last piece: 600 characters are read as 255, 255 and 90, and
    // only the 90 are shown as lost. A line that neither goes on a description nor starts with a
    // file's name is passed over, as no listed text suffers.
    if (!described || (i + 1 < lines.size() && !lines[i + 1].linestart)) continue;
    ++sums.longlines;
    report += host::format("  line %-4d is longer than %zu characters: its last %zu, \"%s\", don't reach the listing\n",
                           rest.number, entries::kDescLine, rest.text.size(), rest.text.c_str());
  }
  for (const descline& line : lines) {
    std::optional<std::string_view> named = entries::entrylinename(line.text);
    // The rest of a long line may look like an entry but isn't one, so it can't name a file.
    if (!named || !line.linestart) continue;
    std::string word(*named);
    auto byname = [](const entries::fileentry& file, const std::string& key) { return file.name < key; };
    // Compares the exact spelling, as the lookup does; a name that differs only in letter case
    // isn't found here and gets the hint below.
    auto found = std::lower_bound(table.begin(), table.end(), word, byname);
    if (found != table.end() && found->name == word) continue;
    // A line that the lookup takes for a file all the same (a tab after
    // the name) names that file.
    if (std::any_of(table.begin(), table.end(),
                    [&](const entries::fileentry& file) { return line.text.starts_with(file.name); }))
      continue;
    ++sums.straylines;
    auto other = std::find_if(table.begin(), table.end(), [&](const entries::fileentry& file) {
      return host::sameignoringcase(file.name, word);
    });
    std::string hint = other == table.end() ? "" : " (the directory has " + other->name + ")";
    report += host::format("  line %-4d %-12s  names no file in the directory%s\n", line.number,
                           word.c_str(), hint.c_str());
  }
  return report;
}

// 0 when every text reaches the listing, 1 when some doesn't.
int checkareas(board& view, std::ostream& out) {
  std::string text;
  checktotals sums;
  int number = 0;
  for (const areas::arearec& area : view.records) {
    ++number;
    // The number has gone up already, so areas passed over leave gaps and the others keep the
    // numbers that list shows.
    if (areas::judgearea(area, areaselection(view.values)) != areas::verdict::listed) continue;
    std::string report = checkarea(view, area, sums);
    text += host::format("Area %d %s (%s)%s\n", number, area.name.c_str(), area.filepath.c_str(),
                         report.empty() ? ": all files have a description" : "");
    text += report;
  }
  text += host::format(
      "\n%d files would get the lost text; %d lose words; %d lines are longer than %zu characters; "
      "%d descriptions are cut; %d files are left out beyond %zu; %d entry lines name no file.\n",
      sums.lostfiles, sums.lostwords, sums.longlines, entries::kDescLine, sums.cut, sums.leftout,
      entries::kMaxFiles, sums.straylines);
  out << host::cp437toutf8(text);
  // Any finding gives 1. withboard returns 2 for check when the board can't be read, so a script
  // can tell the two apart.
  int found = sums.lostfiles + sums.lostwords + sums.longlines + sums.cut + sums.leftout + sums.straylines;
  return found > 0 ? 1 : 0;
}

// The count must be exact: a command with an argument too many or too few matches nothing and ends
// at the usage text.
bool takes(const std::vector<std::string>& args, std::string_view command, size_t count) {
  return args.size() == count + 1 && args[0] == command;
}

}  // namespace

// `args` comes without the program's name, so args[0] is the command. Help and version go to `out`
// with 0; the usage text after a wrong call goes to `err` with 1.
int areastool(const std::vector<std::string>& args, host::Fs& fs, std::ostream& out,
              std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << kUsage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << "velkaro-areas " << kVersion << "\n";
    return 0;
  }
  if (takes(args, "build", 2)) return build(args[1], args[2], fs, out, err);
  if (takes(args, "dump", 1)) return dump(args[1], fs, out, err);
  if (takes(args, "list", 1))
    return withboard(args[1], fs, err, 1, [&](board& view) {
      listareas(view, out);
      return 0;
    });
  if (takes(args, "check", 1))
    return withboard(args[1], fs, err, 2, [&](board& view) { return checkareas(view, out); });
  err << kUsage;
  return 1;
}

}  // namespace driver
