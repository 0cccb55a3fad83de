#include "host/format.h"
#include "listing/loadfiles.h"
#include "listing/passes.h"

namespace listing {

namespace {

void writeclosing(host::TextOut& listing, const entries::totals& sums) {
  listing.write("\n");
  listing.write(host::runs({{"\xC9", 1}, {"\xCD", 75}, {"\xBB\n", 1}}));
  listing.printf("\xBA Total Files: %-8lld                 Total Bytes: %-12lld           \xBA\n",
                 static_cast<long long>(sums.files), static_cast<long long>(sums.bytes));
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
  auto file = openareafile(context);
  if (!file) return areafilemissing(context);

  entries::filetable table;
  table.reserve(entries::kMaxFiles);
  areas::arearec area;
  int areanumber = 0;
  uint64_t listed = 0;
  while (file->next(area)) {
    ++areanumber;
    if (!areas::areaselect(area, context.settings.rule, console)) continue;

    if (!area.filepath.empty() && area.filepath.back() != '\\') area.filepath += '\\';
    if (!context.searchcontrol.add(area.filepath)) {
      console.write("FDSEARCH.CTL kann nicht geoeffnet werden \n");
      return passresult::nosearchcontrol;
    }

    console.status("Read Directory");
    auto directory = context.paths.tohost(areadirectory(area.filepath));
    size_t leftout = 0;
    if (directory)
      leftout = loadfiles(context.fs, *directory, table);
    else
      table.clear();
    if (leftout > 0)
      console.printf("%s: %zu Dateien nicht gelistet, mehr als %zu pro Verzeichnis\n",
                     area.name.c_str(), leftout, entries::kMaxFiles);
    console.status("Sorting...");
    sortfiles(table);
    console.status("Indexing...");
    auto listpath = context.paths.tohost(area.listpath);
    auto listfile = listpath ? context.fs.openread(*listpath, nullptr) : nullptr;
    entries::descindex descs = entries::indexdesc(listfile.get(), table);
    listfile.reset();

    fillplaceholder(listing, place, listed++);

    console.printf("%60s\r", area.name.c_str());
    console.printf("%6lld\r", static_cast<long long>(listing.lines()));
    entries::entrycontext entrytext{&descs, context.settings.losttext, {}};
    entries::writearea({areanumber, area, table}, context.settings.newdays, entrytext,
                       context.out, context.clock, console, sums);
    console.write("\n");
  }
  if (file->failed()) return areafilemissing(context);
  writeclosing(listing, sums);
  return passresult::complete;
}

}  // namespace listing
