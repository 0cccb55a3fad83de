/*
 * Prints the settings that decide on areas, then a table with one row per record. `list` has
 * `withboard` open the board and passes it to `listareas`, which measures the columns before it
 * formats a row. The last column comes from `verdicttext`, which leaves listed areas to
 * `listedtext`. The report is written in one go, after the last row is done.
 */
#include "areastool/commands.h"

#include <algorithm>
#include <optional>

#include "areas/arearec.h"
#include "areas/textform.h"
#include "areastool/board.h"
#include "driver/areaselection.h"
#include "host/format.h"
#include "listing/loadfiles.h"

namespace areastool {

namespace {

std::string listedtext(board& view, const areas::arearec& area) {
  std::string text = "yes; " + whereis(view, listing::areadirectory(area.filepath), "directory",
                                       host::FileKind::directory);
  // `whereis` has already worded a missing directory or a drive without a key, so files are
  // counted only where the path leads to an existing directory.
  if (std::optional<std::string> dir = view.paths.tohost(listing::areadirectory(area.filepath));
      dir && view.fs.kind(*dir) == host::FileKind::directory) {
    entries::filetable table;
    listing::leftout left = listing::loadfiles(view.fs, *dir, table, view.days);
    text += host::format(", %zu files", table.size());
    if (left.overflow > 0) text += host::format(" (%zu more left out)", left.overflow);
    if (!left.unservable.empty())
      text += host::format(" (%zu with control bytes in the name left out)", left.unservable.size());
  }
  return text + "; " + whereis(view, area.listpath, "description file", host::FileKind::regular);
}

std::string verdicttext(board& view, const areas::arearec& area) {
  const driver::settings& values = view.values;
  // With no default, a compiler that warns about unhandled enumerators points here when a verdict
  // is added.
  switch (areas::judgearea(area, driver::areaselection(values))) {
    case areas::verdict::listed:
      return listedtext(view, area);
    case areas::verdict::emptyslot:
      return "no: empty slot";
    case areas::verdict::abovelevel:
      return host::format("no: level %u above FILEACCESS %u", area.level, values.fileaccess);
    case areas::verdict::excludedflag:
      // %c needs a character, so '?' fills in should `excludingflag` name no flag.
      return host::format("no: carries flag %c of !FILEFLAGS %s",
                          areas::excludingflag(area, driver::areaselection(values)).value_or('?'),
                          values.notfileflags.c_str());
    case areas::verdict::noneofflags:
      return host::format("no: carries none of FILEFLAGS %s", values.fileflags.c_str());
  }
  return {};
}

void listareas(board& view, std::ostream& out) {
  std::string text = host::format(
      "FILECFG %s, FILEACCESS %u, !FILEFLAGS %s, FILEFLAGS %s\n\n", view.values.filecfg.c_str(),
      view.values.fileaccess, view.values.notfileflags.c_str(), view.values.fileflags.c_str());
  // Columns as wide as their longest text, so that long names keep the
  // rows in line.
  int name = 4, listpath = 8, filepath = 8;
  // The widths start at the lengths of the headings (4, 8 and 8), so a board with short or no
  // records still has room for them. They are measured on the `printable` text, the same that the
  // rows print.
  for (const areas::arearec& area : view.records) {
    name = std::max(name, static_cast<int>(host::printable(area.name).size()));
    listpath = std::max(listpath, static_cast<int>(host::printable(area.listpath).size()));
    filepath = std::max(filepath, static_cast<int>(host::printable(area.filepath).size()));
  }
  // The heading and the rows share this format, which is why numbers and levels go in as strings.
  // The * widths must be int.
  const char* row = "%4s  %-*s %5s  %-6s  %-*s %-*s  %s\n";
  text += host::format(row, "No.", name, "Name", "Level", "Flags", listpath, "Listpath", filepath, "Filepath",
                       "Listed");
  int number = 0;
  for (const areas::arearec& area : view.records) {
    ++number;
    text += host::format(row, std::to_string(number).c_str(), name, host::printable(area.name).c_str(),
                         std::to_string(area.level).c_str(), areas::flagletters(area.flags).c_str(), listpath,
                         host::printable(area.listpath).c_str(), filepath, host::printable(area.filepath).c_str(),
                         verdicttext(view, area).c_str());
  }
  out << shownreport(text);
}

}  // namespace

int list(const std::string& deffile, host::Fs& fs, std::ostream& out, std::ostream& err) {
  // Areas that are not listed or whose paths are not found are results, not failures, so the
  // status stays 0.
  return withboard(deffile, fs, err, 1, [&](board& view) {
    listareas(view, out);
    return 0;
  });
}

}  // namespace areastool
