#include <algorithm>

#include "host/format.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"

namespace listing {

namespace {

// A name as the console shows it: control bytes as \xNN.
std::string escapedname(const std::string& name) {
  std::string shown;
  for (char c : name) {
    if ((c >= 0 && c < 0x20) || c == 0x7F)
      shown += host::format("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    else
      shown += c;
  }
  return shown;
}

void sayleftout(host::Console& console, const std::string& areaname, const leftout& left) {
  if (!left.unservable.empty()) {
    std::string names;
    for (const std::string& name : left.unservable) names += (names.empty() ? "" : ", ") + escapedname(name);
    console.printf("%s: %zu Dateien mit Steuerzeichen im Namen nicht gelistet: %s\n", areaname.c_str(),
                   left.unservable.size(), names.c_str());
  }
  if (left.overflow > 0)
    console.printf("%s: %zu Dateien nicht gelistet, mehr als %zu pro Verzeichnis\n", areaname.c_str(),
                   left.overflow, entries::kMaxFiles);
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

void writeclosing(host::TextOut& listing, const entries::totals& sums) {
  listing.write("\n");
  listing.write(host::runs({{"\xC9", 1}, {"\xCD", 75}, {"\xBB\n", 1}}));
  listing.printf("\xBA Total Files: %-8lld                 Total Bytes: %-12s           \xBA\n",
                 static_cast<long long>(sums.files), sums.bytes.text().c_str());
  listing.write(host::runs({{"\xC8", 1}, {"\xCD", 75}, {"\xBC\n", 1}}));
  listing.write("Created with VELKARO - Proboard Version 1.0\n");
}

}  // namespace

void fillplaceholder(host::TextOut& listing, const contentsplace& place, uint64_t entry) {
  std::string number = host::format("%05lld", static_cast<long long>(listing.lines() + 4));
  if (number.size() > kContentsEntryBytes - 2 - kPlaceholderColumn) return;
  listing.overwrite(place.start + entry * kContentsEntryBytes + kPlaceholderColumn, number);
}

passresult listareas(passcontext& context, const contentsplace& place,
                     entries::totals& sums) {
  host::Console& console = context.console;
  host::TextOut& listing = context.out.listing;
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
    if (!areas::areaselect(area, context.settings.rule, console)) continue;

    if (!area.filepath.empty() && area.filepath.back() != '\\') area.filepath += '\\';
    if (host::Status added = context.searchcontrol.add(area.filepath); !added.ok) {
      console.write("FDSEARCH.CTL kann nicht geoeffnet werden \n");
      console.detail(context.searchcontrol.hostpath(), added.error);
      return passresult::nosearchcontrol;
    }

    console.status("Read Directory");
    auto directory = context.paths.tohost(areadirectory(area.filepath));
    if (directory && context.site && context.site->overlaps(*directory)) {
      console.printf("HTMLDIR und der Ordner von Bereich %d (%s) ueberschneiden sich; die Web-Seiten "
                     "brauchen einen Ordner fuer sich.\n",
                     areanumber, area.filepath.c_str());
      console.detail(*directory, "the site's folder is, holds or lies in this folder");
      return passresult::nosite;
    }
    if (directory)
      sayleftout(console, area.name, loadfiles(context.fs, *directory, table));
    else
      table.clear();
    console.status("Sorting...");
    sortfiles(table);
    console.status("Indexing...");
    auto listpath = context.paths.tohost(area.listpath);
    auto listfile = listpath ? context.fs.openread(*listpath, nullptr) : nullptr;
    if (listpath) context.descfiles.push_back(*listpath);
    entries::descindex descs = entries::indexdesc(listfile.get(), table);
    listfile.reset();

    fillplaceholder(listing, place, listed++);

    console.printf("%60s\r", area.name.c_str());
    console.printf("%6lld\r", static_cast<long long>(listing.lines()));
    entries::entrycontext entrytext{&descs, context.settings.losttext, {}};
    if (context.site) site.begin(areanumber, area.name);
    entries::writearea({areanumber, area, table}, context.settings.newdays, entrytext,
                       context.out, context.clock, console, sums, context.site ? &show : nullptr);
    if (context.site) {
      host::Status written = context.site->addarea(site.end());
      if (!written.ok) {
        console.printf("Fehler beim Schreiben der Web-Seiten: %s\n", written.error.c_str());
        return passresult::nosite;
      }
    }
    console.write("\n");
  }
  if (file->failed()) return areafilemissing(context, kReadError);
  writeclosing(listing, sums);
  return passresult::complete;
}

}  // namespace listing
