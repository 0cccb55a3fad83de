#include <algorithm>

#include "host/console.h"
#include "host/format.h"
#include "host/messages.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"

namespace listing {

namespace {

// Says which files of the area are left out; returns how many.
size_t sayleftout(host::Console& console, const std::string& areaname, const leftout& left) {
  if (!left.unservable.empty()) {
    std::string names;
    for (const std::string& name : left.unservable) names += (names.empty() ? "" : ", ") + host::printable(name);
    console.printf(host::tr("%s: %zu Dateien mit Steuerzeichen im Namen nicht gelistet: %s\n"), areaname.c_str(),
                   left.unservable.size(), names.c_str());
  }
  if (left.overflow > 0)
    console.printf(host::tr("%s: %zu Dateien nicht gelistet, mehr als %zu pro Verzeichnis\n"), areaname.c_str(),
                   left.overflow, entries::kMaxFiles);
  return left.unservable.size() + left.overflow;
}

// Reads the area's directory into `table`; a directory that doesn't exist
// (a mistyped drive key, a CD-ROM not mounted) leaves it empty and gets a
// line that tells where it was looked for. Returns the files left out, or
// nullopt when the directory doesn't exist.
std::optional<size_t> readdirectory(passcontext& context, int areanumber, const areas::arearec& area,
                                    entries::filetable& table) {
  host::Console& console = context.console;
  std::string dospath = areadirectory(area.filepath);
  std::string name = host::printable(area.name);
  auto directory = context.paths.tohost(dospath);
  if (directory) {
    // What the path is, is asked only when it can't be read as a directory:
    // a board of many small areas has as many directories.
    leftout left = loadfiles(context.fs, *directory, table);
    if (!left.unreadable || context.fs.kind(*directory) == host::FileKind::directory)
      return sayleftout(console, name, left);
  }
  table.clear();
  std::string key = context.paths.keyof(dospath);
  if (!directory)
    console.printf(host::tr("Bereich %d %s: Verzeichnis %s nicht erreichbar, kein Eintrag %s\n"), areanumber, name.c_str(),
                   dospath.c_str(), dos::drivekey(dospath[0]).c_str());
  else if (key.empty())
    console.printf(host::tr("Bereich %d %s: Verzeichnis %s nicht gefunden, gesucht als %s\n"), areanumber, name.c_str(),
                   dospath.c_str(), directory->c_str());
  else
    console.printf(host::tr("Bereich %d %s: Verzeichnis %s nicht gefunden, gesucht als %s (Laufwerk %c: laut %s)\n"),
                   areanumber, name.c_str(), dospath.c_str(), directory->c_str(), dospath[0], key.c_str());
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
void sayarea(host::Console& console, int areanumber, const std::string& name, const entries::totals& area,
             size_t leftout) {
  console.printf(host::plural(area.files, host::tr("Bereich %d %s: %lld Datei, %lld neu, %zu nicht gelistet\n"),
                              host::tr("Bereich %d %s: %lld Dateien, %lld neu, %zu nicht gelistet\n")),
                 areanumber, host::printable(name).c_str(), static_cast<long long>(area.files),
                 static_cast<long long>(area.newfiles), leftout);
}

// The area as the site shows it: its name as its header in the listing
// has it, its files with what their entries show, added as the entries are
// written. The area is used again for every area, and so are its files, so
// that their lists of lines keep their room.
class SiteArea {
 public:
  void begin(int areanumber, std::string name) {
    std::replace(name.begin(), name.end(), '_', ' ');
    area_.number = areanumber;
    area_.name = std::move(name);
    count_ = 0;
  }
  void add(const entries::fileentry& file, bool isnew, const std::vector<std::string_view>& lines) {
    if (count_ == area_.files.size()) area_.files.emplace_back();
    web::sitefile& shown = area_.files[count_++];
    entries::packeddate date = entries::unpackdate(file.date);
    shown.name = file.name;
    shown.size = file.size;
    shown.date = {date.year1900 + 1900, date.month, date.day};
    shown.isnew = isnew;
    shown.description.assign(lines.begin(), lines.end());
  }
  const web::sitearea& end() {
    area_.files.resize(count_);
    return area_;
  }

 private:
  web::sitearea area_;
  size_t count_ = 0;
};

void writeclosing(dos::TextOut& listing, const entries::totals& sums) {
  listing.write("\n");
  listing.write(host::runs({{"\xC9", 1}, {"\xCD", 75}, {"\xBB\n", 1}}));
  listing.printf("\xBA Total Files: %-8lld                 Total Bytes: %-12s           \xBA\n",
                 static_cast<long long>(sums.files), sums.bytes.text().c_str());
  listing.write(host::runs({{"\xC8", 1}, {"\xCD", 75}, {"\xBC\n", 1}}));
  listing.write("Created with VELKARO - Proboard Version 1.0\n");
}

}  // namespace

void fillplaceholder(dos::TextOut& listing, const contentsplace& place, uint64_t entry) {
  std::string number = host::format("%05lld", static_cast<long long>(listing.lines() + 4));
  if (number.size() > kContentsEntryBytes - 2 - kPlaceholderColumn) return;
  listing.overwrite(place.start + entry * kContentsEntryBytes + kPlaceholderColumn, number);
}

passresult listareas(passcontext& context, const contentsplace& place, passtotals& totals) {
  entries::totals& sums = totals.sums;
  bool terminal = context.console.terminal();
  host::Console& console = context.console;
  dos::TextOut& listing = context.out.listing;
  host::Status status;
  auto file = openareafile(context, status);
  if (!file) return areafilemissing(context, status);

  entries::filetable table;
  table.reserve(entries::kMaxFiles);
  SiteArea site;
  entries::entryshown show = [&](const entries::fileentry& file, bool isnew,
                                 const std::vector<std::string_view>& lines) { site.add(file, isnew, lines); };
  areas::arearec area;
  int areanumber = 0;
  uint64_t listed = 0;
  while (file->next(area)) {
    ++areanumber;
    if (!areas::areaselect(area, context.settings.rule, console)) {
      if (!terminal && areas::judgearea(area, context.settings.rule) == areas::verdict::abovelevel)
        console.printf(host::tr("Bereich %d %s: Level %u \x81" "ber FILEACCESS %u, nicht gelistet\n"), areanumber,
                       host::printable(area.name).c_str(), area.level, context.settings.rule.fileaccess);
      continue;
    }
    ++totals.areas;

    if (!area.filepath.empty() && area.filepath.back() != '\\') area.filepath += '\\';
    if (host::Status added = context.searchcontrol.add(area.filepath); !added.ok) {
      console.write(host::tr("FDSEARCH.CTL kann nicht geoeffnet werden \n"));
      console.detail(context.searchcontrol.hostpath(), added.error);
      return passresult::nosearchcontrol;
    }

    console.status("Read Directory");
    if (overlapssite(context, areanumber, area)) return passresult::nosite;
    std::optional<size_t> leftout = readdirectory(context, areanumber, area, table);
    if (leftout)
      totals.leftout += static_cast<int64_t>(*leftout);
    else
      ++totals.unavailable;
    console.status("Sorting...");
    sortfiles(table);
    console.status("Indexing...");
    auto listpath = context.paths.tohost(area.listpath);
    auto listfile = listpath ? context.fs.openread(*listpath, nullptr) : nullptr;
    if (listpath) context.descfiles.push_back(*listpath);
    entries::descindex descs = entries::indexdesc(listfile.get(), table);
    listfile.reset();

    fillplaceholder(listing, place, listed++);

    if (terminal) {
      console.printf("%60s\r", host::printable(area.name).c_str());
      console.printf("%6lld\r", static_cast<long long>(listing.lines()));
    }
    entries::totals before = sums;
    entries::entrycontext entrytext{&descs, context.settings.losttext};
    if (context.site) site.begin(areanumber, area.name);
    entries::writearea({areanumber, area, table}, context.settings.newdays, entrytext,
                       context.out, context.clock, console, sums, context.site ? &show : nullptr);
    if (context.site) {
      host::Status written = context.site->addarea(site.end());
      if (!written.ok) {
        console.printf(host::tr("Fehler beim Schreiben der Web-Seiten: %s\n"), written.error.c_str());
        return passresult::nosite;
      }
    }
    if (terminal) {
      console.write("\n");
    } else {
      entries::totals own{sums.files - before.files, {}, sums.newfiles - before.newfiles};
      sayarea(console, areanumber, area.name, own, leftout.value_or(0));
    }
  }
  if (file->failed()) return areafilemissing(context, kReadError);
  writeclosing(listing, sums);
  return passresult::complete;
}

}  // namespace listing
