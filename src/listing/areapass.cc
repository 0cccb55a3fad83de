#include <deque>

#include "host/console.h"
#include "host/format.h"
#include "host/messages.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"
#include "listing/readahead.h"

namespace listing {

namespace {

// Says which files of the area are left out; returns how many.
size_t sayleftout(host::Console& console, const std::string& areaname, const leftout& left) {
  if (!left.unservable.empty()) {
    std::string names;
    for (const std::string& name : left.unservable) names += (names.empty() ? "" : ", ") + host::printable(name);
    console.warn(host::tr("%s: %zu Dateien mit Steuerzeichen im Namen nicht gelistet: %s\n"), areaname.c_str(),
                   left.unservable.size(), names.c_str());
  }
  if (left.overflow > 0)
    console.warn(host::tr("%s: %zu Dateien nicht gelistet, mehr als %zu pro Verzeichnis\n"), areaname.c_str(),
                   left.overflow, entries::kMaxFiles);
  return left.unservable.size() + left.overflow;
}

// Reads the area's directory into `table`: `directory`, its host folder as
// spelt, which `reader` was asked for (nullopt when its drive has no host
// folder), and then as its files were found, with letter case matched
// where it had to be. A directory that doesn't exist (a mistyped drive key, a CD-ROM
// not mounted) leaves it empty and gets a line that tells where it was
// looked for. Returns the files left out, or nullopt when the directory
// doesn't exist.
std::optional<size_t> readdirectory(passcontext& context, DirectoryReader& reader, host::LocalDays& days,
                                    int areanumber, const areas::arearec& area, std::optional<std::string>& directory,
                                    entries::filetable& table) {
  host::Console& console = context.console;
  std::string dospath = areadirectory(area.filepath);
  std::string name = host::printable(area.name);
  // Whether the path exists and what it is, is asked only when it can't be
  // read as a directory as spelt: a board of many small areas has as many
  // directories (make bench: the 20,000 areas of 5 files).
  if (directory) {
    leftout left = reader.take(table, days);
    std::optional<std::string> other = left.unreadable ? context.paths.othercase(dospath, *directory) : std::nullopt;
    if (other) {
      directory = std::move(other);
      left = loadfiles(context.fs, *directory, table, days);
    }
    if (!left.unreadable) return sayleftout(console, name, left);
    if (context.fs.kind(*directory) == host::FileKind::directory) {
      table.clear();
      // The directory's listing gives no reason; opening it does (a
      // folder the run's user may not read).
      host::Status reason;
      (void)context.fs.openread(*directory, &reason);
      console.warn(host::tr("Bereich %d %s: Verzeichnis %s nicht lesbar\n"), areanumber, name.c_str(),
                   host::printable(dospath).c_str());
      console.detail(*directory, reason.ok ? "unreadable" : reason.error);
      return std::nullopt;
    }
  }
  table.clear();
  std::string key = context.paths.keyof(dospath);
  std::string shown = host::printable(dospath);
  std::string tried = directory ? host::printable(*directory) : std::string();
  if (!directory)
    console.warn(host::tr("Bereich %d %s: Verzeichnis %s nicht erreichbar, kein Eintrag %s\n"), areanumber,
                 name.c_str(), shown.c_str(), dos::drivekey(dospath[0]).c_str());
  else if (key.empty())
    console.warn(host::tr("Bereich %d %s: Verzeichnis %s nicht gefunden, gesucht als %s\n"), areanumber, name.c_str(),
                 shown.c_str(), tried.c_str());
  else
    console.warn(host::tr("Bereich %d %s: Verzeichnis %s nicht gefunden, gesucht als %s (Laufwerk %c: laut %s)\n"),
                 areanumber, name.c_str(), shown.c_str(), tried.c_str(), dospath[0], key.c_str());
  return std::nullopt;
}

// Whether the site's folder is the area's folder, holds it or lies in it,
// after saying so: the site would replace uploads named like its pages, or
// its pages would be listed as uploads.
bool overlapssite(passcontext& context, int areanumber, const areas::arearec& area) {
  if (!context.site) return false;
  std::optional<std::string> directory = context.paths.tohost(areadirectory(area.filepath));
  if (!directory || !context.site->overlaps(*directory)) return false;
  context.console.printf(host::tr("HTMLDIR und der Ordner von Bereich %d (%s) ueberschneiden sich; die Web-Seiten "
                         "brauchen einen Ordner fuer sich.\n"),
                         areanumber, host::printable(area.filepath).c_str());
  context.console.detail(*directory, "the site's folder is, holds or lies in this folder");
  return true;
}

// The line of an area in a log, in place of the progress on a terminal.
void sayarea(host::Console& console, int areanumber, const std::string& name, const entries::tally& area,
             size_t leftout) {
  console.printf(host::plural(area.files, host::tr("Bereich %d %s: %lld Datei, %lld neu, %zu nicht gelistet\n"),
                              host::tr("Bereich %d %s: %lld Dateien, %lld neu, %zu nicht gelistet\n")),
                 areanumber, host::printable(name).c_str(), static_cast<long long>(area.files),
                 static_cast<long long>(area.newfiles), leftout);
}

void writeclosing(dos::TextOut& filelist, const entries::tally& sums) {
  filelist.write("\n");
  filelist.write(host::runs({{"\xC9", 1}, {"\xCD", 75}, {"\xBB\n", 1}}));
  filelist.printf("\xBA Total Files: %-8lld                 Total Bytes: %-12s           \xBA\n",
                  static_cast<long long>(sums.files), sums.bytes.text().c_str());
  filelist.write(host::runs({{"\xC8", 1}, {"\xCD", 75}, {"\xBC\n", 1}}));
  filelist.write("Created with VELKARO - Proboard Version 1.0\n");
}

// The area pass from one area to the next: one table of files serves every
// area in turn.
struct areawalk {
  passcontext& context;
  const contentsplace& place;
  passtotals& totals;
  DirectoryReader& reader;
  host::LocalDays days = {};
  entries::filetable table = {};
  uint64_t listed = 0;
};

// Whether the area is listed; one left out by its level or flags is said,
// with the reason, and counted.
bool selected(passcontext& context, passtotals& totals, int areanumber, const areas::arearec& area) {
  const areas::selection& rule = context.settings.rule;
  areas::verdict verdict = areas::judgearea(area, rule);
  if (verdict == areas::verdict::listed) return true;
  if (verdict == areas::verdict::emptyslot) return false;
  ++totals.notlisted;
  std::string name = host::printable(area.name);
  host::Console& console = context.console;
  if (verdict == areas::verdict::abovelevel)
    console.printf(host::tr("Bereich %d %s: Level %u \x81" "ber FILEACCESS %u, nicht gelistet\n"), areanumber,
                   name.c_str(), area.level, rule.fileaccess);
  else if (verdict == areas::verdict::excludedflag)
    console.printf(host::tr("Bereich %d %s: Flag %c aus !FILEFLAGS %s, nicht gelistet\n"), areanumber, name.c_str(),
                   areas::excludingflag(area, rule).value_or('?'), host::printable(rule.notfileflags).c_str());
  else
    console.printf(host::tr("Bereich %d %s: keins der Flags aus FILEFLAGS %s, nicht gelistet\n"), areanumber,
                   name.c_str(), host::printable(rule.fileflags).c_str());
  return false;
}

// The descriptions of the files in `table`, whose places it notes, from the
// area's description file, which no output may be.
entries::descindex indexarea(passcontext& context, int areanumber, const areas::arearec& area,
                             entries::filetable& table) {
  // As the directory: letter case is matched only when the path as spelt
  // can't be opened.
  std::optional<std::string> listpath = context.paths.spelt(area.listpath);
  host::Status status = kNoDrive;
  auto listfile = listpath ? context.fs.openread(*listpath, &status) : nullptr;
  if (std::optional<std::string> other = listpath && !listfile ? context.paths.othercase(area.listpath, *listpath)
                                                                 : std::nullopt) {
    listpath = std::move(other);
    listfile = context.fs.openread(*listpath, &status);
  }
  if (listpath) context.descfiles.push_back(*listpath);
  // An area without files loses nothing by it.
  if (!listfile && !table.empty()) {
    context.console.warn(host::tr("Bereich %d %s: Beschreibungsdatei %s nicht lesbar\n"), areanumber,
                         host::printable(area.name).c_str(), host::printable(area.listpath).c_str());
    context.console.detail(listpath.value_or(area.listpath), status.error);
  }
  return entries::indexdesc(listfile.get(), table, context.fs.threadsafe() ? &context.fs.threads() : nullptr);
}

// The area's block in the lists and on the site, and its line in a log.
passresult writeblock(areawalk& walk, int areanumber, const areas::arearec& area, std::string_view folder,
                      const entries::descindex& descs, size_t leftout) {
  passcontext& context = walk.context;
  host::Console& console = context.console;
  bool terminal = console.terminal();
  if (terminal) {
    console.printf("%60s\r", host::printable(area.name).c_str());
    console.printf("%6lld\r", static_cast<long long>(context.out.filelist.lines()));
  }
  entries::tally& sums = walk.totals.sums;
  entries::tally before = sums;
  entries::entrycontext text{&descs, context.settings.losttext};
  entries::blockcontext block{context.settings.newdays, text, context.out, context.clock, console, sums, context.site};
  host::Status written = entries::writearea({areanumber, area, walk.table, folder}, block);
  if (!written.ok) {
    console.printf(host::tr("Fehler beim Schreiben der Web-Seiten: %s\n"), written.error.c_str());
    return passresult::nosite;
  }
  if (terminal) {
    console.write("\n");
  } else {
    entries::tally own{sums.files - before.files, {}, sums.newfiles - before.newfiles};
    sayarea(console, areanumber, area.name, own, leftout);
  }
  if (int64_t lost = sums.lost - before.lost; lost > 0)
    console.warn(host::plural(lost, host::tr("Bereich %d %s: %lld Datei mit LOSTTEXT statt Beschreibung; "
                                             "warum, sagt velkaro-areas check\n"),
                              host::tr("Bereich %d %s: %lld Dateien mit LOSTTEXT statt Beschreibung; "
                                       "warum, sagt velkaro-areas check\n")),
                 areanumber, host::printable(area.name).c_str(), static_cast<long long>(lost));
  return passresult::complete;
}

passresult listarea(areawalk& walk, int areanumber, const areas::arearec& area,
                    std::optional<std::string> directory) {
  passcontext& context = walk.context;
  host::Console& console = context.console;
  ++walk.totals.areas;
  if (host::Status added = context.searchcontrol.add(area.filepath); !added.ok) {
    console.write(host::tr("FDSEARCH.CTL kann nicht geoeffnet werden \n"));
    console.detail(context.searchcontrol.hostpath(), added.error);
    return passresult::nosearchcontrol;
  }

  console.status("Read Directory");
  if (overlapssite(context, areanumber, area)) return passresult::nosite;
  std::optional<size_t> leftout =
      readdirectory(context, walk.reader, walk.days, areanumber, area, directory, walk.table);
  if (leftout)
    walk.totals.leftout += static_cast<int64_t>(*leftout);
  else
    ++walk.totals.unavailable;
  console.status("Sorting...");
  sortfiles(walk.table);
  console.status("Indexing...");
  entries::descindex descs = indexarea(context, areanumber, area, walk.table);
  fillplaceholder(context.out.filelist, walk.place, walk.listed++);
  return writeblock(walk, areanumber, area, leftout ? directory.value_or("") : "", descs, leftout.value_or(0));
}

// The records of the area file in turn, read ahead of the one being listed,
// so that the directories of the next areas to be listed are read
// meanwhile (make bench: the board of 120,000 files): the host folder of
// each listed area, as its path is spelt, is asked of the reader and handed
// on with the record, for readdirectory to take in the same order.
class AreaQueue {
 public:
  AreaQueue(areas::AreaFile& file, passcontext& context, DirectoryReader& reader)
      : file_(file), context_(context), reader_(reader) {}

  // The next record, its folder path ending in a backslash, its number and
  // the host folder asked for it (nullopt for an area not listed or whose
  // drive has no host folder); false at the end of the file or a read error.
  bool next(int& areanumber, areas::arearec& area, std::optional<std::string>& directory) {
    fill();
    if (ahead_.empty()) return false;
    record& front = ahead_.front();
    areanumber = front.number;
    area = std::move(front.area);
    asked_ -= front.directory.has_value();
    directory = std::move(front.directory);
    ahead_.pop_front();
    return true;
  }

 private:
  static constexpr size_t kRecordsAhead = 64;
  static constexpr size_t kAsksAhead = 16;

  struct record {
    int number;
    areas::arearec area;
    std::optional<std::string> directory;  // asked of the reader
  };

  void fill() {
    while (!ended_ && ahead_.size() < kRecordsAhead && asked_ < kAsksAhead) {
      areas::arearec area;
      if (!file_.next(area)) {
        ended_ = true;
        return;
      }
      if (!area.filepath.empty() && area.filepath.back() != '\\') area.filepath += '\\';
      std::optional<std::string> directory;
      if (areas::judgearea(area, context_.settings.rule) == areas::verdict::listed)
        directory = context_.paths.spelt(areadirectory(area.filepath));
      if (directory) reader_.ask(*directory);
      asked_ += directory.has_value();
      ahead_.push_back({++read_, std::move(area), std::move(directory)});
    }
  }

  areas::AreaFile& file_;
  passcontext& context_;
  DirectoryReader& reader_;
  std::deque<record> ahead_;
  size_t asked_ = 0;  // records in ahead_ with a directory asked
  int read_ = 0;
  bool ended_ = false;
};

}  // namespace

void fillplaceholder(dos::TextOut& filelist, const contentsplace& place, uint64_t entry) {
  std::string number = host::format("%05lld", static_cast<long long>(filelist.lines() + 4));
  if (number.size() > kContentsEntryBytes - 2 - kPlaceholderColumn) return;
  filelist.overwrite(place.start + entry * kContentsEntryBytes + kPlaceholderColumn, number);
}

passresult listareas(passcontext& context, const contentsplace& place, passtotals& totals) {
  host::Status status;
  auto file = openareafile(context, status);
  if (!file) return areafilemissing(context, status);
  DirectoryReader reader(context.fs);
  areawalk walk{context, place, totals, reader};
  walk.table.reserve(entries::kMaxFiles);
  AreaQueue queue(*file, context, reader);
  areas::arearec area;
  int areanumber = 0;
  std::optional<std::string> directory;
  while (queue.next(areanumber, area, directory)) {
    if (!selected(context, totals, areanumber, area)) continue;
    passresult listed = listarea(walk, areanumber, area, std::move(directory));
    if (listed != passresult::complete) return listed;
  }
  if (file->failed()) return areafilemissing(context, kReadError);
  writeclosing(context.out.filelist, totals.sums);
  return passresult::complete;
}

}  // namespace listing
