#include "driver/run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "driver/setup.h"
#include "driver/staging.h"
#include "entries/areablock.h"
#include "entries/description.h"
#include "host/dospath.h"
#include "host/signals.h"
#include "host/textin.h"
#include "host/textout.h"
#include "listing/passes.h"

namespace driver {

namespace {

constexpr const char* kCatalogueName = "DUPELST.TXT";
constexpr const char* kSearchControlName = "fdsearch.ctl";

void printbanner(host::Console& console) {
  console.printf("\n\n%s\n", kVersionLine);
  console.write("Dateiliste und Neuheitenliste der Dateibereiche\n\n\n");
}

void printusage(host::Console& console) {
  console.write("Usage: VELKARO DEFFILE\n");
  console.write("\n");
  console.write("Beispiel: velkaro VELKARO.DEF\n");
  console.write("\n");
  console.write("Wenn die Ausgabedateien schon bestehen, werden die Daten angehaengt.\n");
  console.printf("Einschr\x84nkung: Nicht mehr als %ld Dateien pro Verzeichnis\n",
                 static_cast<long>(entries::kMaxFiles));
  console.printf("               Nicht mehr als %ld Zeichen / Description\n",
                 static_cast<long>(entries::kDescCapacity + 1));
}

// Collects the lines for fdsearch.ctl; the file is opened for every listed
// area, as a check that the lines can be added at the end.
class CollectingSearchControl : public listing::SearchControl {
 public:
  CollectingSearchControl(host::Fs& fs, std::optional<std::string> path)
      : fs_(fs), path_(std::move(path)), lines_(std::make_unique<host::MemoryFile>(&text_), kSearchControlName) {}

  bool add(const std::string& directory) override {
    if (!path_) return false;
    if (fs_.kind(*path_) == host::FileKind::missing) {
      // Created at the end of the run: a run that does not get there leaves
      // no file behind.
      if (!fs_.openwrite(*path_, host::OpenMode::create, nullptr)) return false;
      fs_.remove(*path_);
    } else if (!fs_.openwrite(*path_, host::OpenMode::append, nullptr)) {
      return false;
    }
    if (!directory.empty()) lines_.write(directory + "\n");
    added_ = true;
    return true;
  }
  // The lines to append; nullopt when no area got as far as the file.
  std::optional<std::string> text() {
    if (!added_) return std::nullopt;
    lines_.flush();
    return text_;
  }

 private:
  host::Fs& fs_;
  std::optional<std::string> path_;
  std::string text_;
  host::TextOut lines_;
  bool added_ = false;
};

// Two outputs that are one file would overwrite each other, and the lists
// would truncate the listing: refuse before anything is written.
bool outputsdistinct(host::Fs& fs, const settings& values, const std::optional<std::string>& listing,
                     const std::optional<std::string>& newfiles,
                     const std::optional<std::string>& catalogue, host::Console& console) {
  struct pair {
    const char* first;
    const std::string& shown;  // the first one's name as the sysop wrote it
    const std::optional<std::string>& a;
    const char* second;
    const std::optional<std::string>& b;
  };
  const std::string catalogueshown = kCatalogueName;
  const pair pairs[] = {{"NEWFIL", values.newfil, newfiles, "OUTPUT", listing},
                        {kCatalogueName, catalogueshown, catalogue, "OUTPUT", listing},
                        {"NEWFIL", values.newfil, newfiles, kCatalogueName, catalogue}};
  for (const pair& p : pairs) {
    if (!p.a || !p.b || !samefile(fs, *p.a, *p.b)) continue;
    console.printf("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n", p.first,
                   p.second, p.shown.c_str());
    return false;
  }
  return true;
}

}  // namespace

int run(const std::vector<std::string>& args, hostservices& host) {
  host::Console& console = host.console;
  if (!args.empty() && args[0] == "--version") {
    console.printf("%s\n", kVersionLine);
    return 0;
  }
  printbanner(console);
  if (args.empty()) {
    printusage(console);
    console.write("Aborting...\n");
    return 1;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    printusage(console);
    return 0;
  }

  std::string deffile = args[0].empty() ? "VELKARO.DEF" : args[0];
  std::optional<std::string> deftext = readdefinition(host.fs, deffile, console);
  if (!deftext) return 1;
  std::optional<settings> values = readsettings(*deftext, deffile, console);
  if (!values) return 1;

  host::DosPaths paths = drivepaths(host.fs, *deftext, deffile, console);

  std::optional<std::string> listingpath = paths.tohost(values->output);
  std::optional<std::string> newfilespath = paths.tohost(values->newfil);
  std::optional<std::string> cataloguepath = paths.tohost(kCatalogueName);
  std::optional<std::string> searchpath = paths.tohost(kSearchControlName);
  if (!outputsdistinct(host.fs, *values, listingpath, newfilespath, cataloguepath, console)) return 1;
  auto cannotopen = [&](const std::string& name) {
    console.printf("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n", name.c_str());
    return 1;
  };
  if (!listingpath) return cannotopen(values->output);
  if (!newfilespath) return cannotopen(values->newfil);
  if (!cataloguepath) return cannotopen(kCatalogueName);

  Staging staging(host.fs, {*listingpath, *newfilespath, *cataloguepath, searchpath.value_or("")});
  staging.recover();
  // A listing that this run creates goes again if the run does not finish.
  bool newlisting = host.fs.kind(*listingpath) == host::FileKind::missing;
  auto listingfile = host.fs.openwrite(*listingpath, host::OpenMode::keep, nullptr);
  if (!listingfile) return cannotopen(values->output);
  auto partfile = staging.stagepart(nullptr);
  auto newfilesfile = partfile ? staging.stagenewfiles(nullptr) : nullptr;
  auto cataloguefile = newfilesfile ? staging.stagecatalogue(nullptr) : nullptr;
  auto discard = [&] {
    staging.discard();
    if (newlisting) host.fs.remove(*listingpath);
  };
  if (!cataloguefile) {
    discard();
    return cannotopen(!partfile ? values->output : !newfilesfile ? values->newfil : kCatalogueName);
  }
  std::vector<std::string> stopfiles = staging.temporaries();
  if (newlisting) stopfiles.push_back(*listingpath);
  host::StopSignals stopsignals(stopfiles, "\nAbgebrochen: keine Ausgabedatei wurde veraendert.\n");

  console.write("\n");
  console.status("scanning file");
  host::TextTail tail;
  // Only a file has lines to count; a device such as /dev/full reads forever.
  if (host.fs.kind(*listingpath) == host::FileKind::regular) {
    auto reader = host.fs.openread(*listingpath, nullptr);
    if (reader) tail = host::scantext(*reader);
    // Without its line count the part's line numbers would be wrong.
    if (!reader || tail.readerror) {
      console.printf("Fehler beim Lesen von %s; keine Ausgabedatei wurde veraendert.\n", values->output.c_str());
      discard();
      return 1;
    }
  }

  host::TextOut listingout(std::move(partfile), values->output, tail.lines);
  host::TextOut newfilesout(std::move(newfilesfile), values->newfil);
  host::TextOut catalogueout(std::move(cataloguefile), kCatalogueName);
  entries::outputs outputs{listingout, newfilesout, catalogueout};

  listing::passsettings passvalues{values->filecfg,
                                   {values->fileaccess, values->notfileflags, values->fileflags},
                                   values->newdays,
                                   values->losttext};
  CollectingSearchControl searchcontrol(host.fs, searchpath);
  listing::passcontext context{host.fs, paths,    console,      host.clock,
                               passvalues, outputs, searchcontrol};
  listing::contentsplace place;
  entries::totals sums;
  int status = 0;
  if (listing::writecontents(context, place) != listing::passresult::complete) status = 1;
  if (listing::listareas(context, place, sums) != listing::passresult::complete) status = 1;

  bool written = true;
  for (host::TextOut* out : {&listingout, &newfilesout, &catalogueout}) {
    if (out->close().ok) continue;
    console.printf("Fehler beim Schreiben von %s: %s\n", out->name().c_str(), out->status().error.c_str());
    written = false;
  }
  // From here the run finishes what it starts.
  stopsignals.hold();
  if (written) {
    if (auto failed = staging.commit(*listingfile, tail, searchcontrol.text())) {
      console.printf("Fehler beim Schreiben von %s: %s\n", failed->file.c_str(), failed->status.error.c_str());
      written = false;
    }
  }
  if (!written) {
    discard();
    console.write("Keine Ausgabedatei wurde veraendert.\n");
    return 1;
  }
  console.status("ready.");
  console.write("\n");
  return status;
}

}  // namespace driver
