#include "driver/run.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "driver/setup.h"
#include "entries/areablock.h"
#include "entries/description.h"
#include "host/dospath.h"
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

// Appends one line per listed area to fdsearch.ctl, opening it for each.
class AppendingSearchControl : public listing::SearchControl {
 public:
  AppendingSearchControl(host::Fs& fs, std::optional<std::string> path)
      : fs_(fs), path_(std::move(path)) {}

  bool add(const std::string& directory) override {
    if (!path_) return false;
    auto file = fs_.openwrite(*path_, host::OpenMode::append, nullptr);
    if (!file) return false;
    if (!checkedend_) {
      // A Ctrl-Z at the end would hide the lines added after it from DOS
      // readers.
      checkedend_ = true;
      auto text = host::readall(fs_, *path_);
      if (text && !text->empty() && text->back() == host::kCtrlZ) file->truncate(file->size() - 1);
    }
    host::TextOut out(std::move(file), kSearchControlName);
    if (!directory.empty()) out.write(directory + "\n");
    if (!out.close().ok) error_ = out.status();
    return true;
  }
  const host::Status& error() const { return error_; }

 private:
  host::Fs& fs_;
  std::optional<std::string> path_;
  host::Status error_;
  bool checkedend_ = false;
};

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

  auto openoutput = [&](const std::string& name, host::OpenMode mode)
      -> std::unique_ptr<host::WritableFile> {
    std::unique_ptr<host::WritableFile> file;
    if (auto path = paths.tohost(name)) file = host.fs.openwrite(*path, mode, nullptr);
    if (!file) console.printf("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n", name.c_str());
    return file;
  };
  auto listingfile = openoutput(values->output, host::OpenMode::keep);
  if (!listingfile) return 1;
  auto newfilesfile = openoutput(values->newfil, host::OpenMode::create);
  if (!newfilesfile) return 1;
  auto cataloguefile = openoutput(kCatalogueName, host::OpenMode::create);
  if (!cataloguefile) return 1;

  console.write("\n");
  console.status("scanning file");
  host::TextTail tail;
  if (auto path = paths.tohost(values->output)) {
    if (auto reader = host.fs.openread(*path, nullptr)) tail = host::scantext(*reader);
  }
  // A Ctrl-Z at the end would hide this run's part from DOS readers, and an
  // unterminated last line would run into its first line.
  if (tail.ctrlzlast) listingfile->truncate(listingfile->size() - 1);
  if (tail.unterminated) listingfile->append("\r\n");

  host::TextOut listingout(std::move(listingfile), values->output, tail.lines);
  host::TextOut newfilesout(std::move(newfilesfile), values->newfil);
  host::TextOut catalogueout(std::move(cataloguefile), kCatalogueName);
  entries::outputs outputs{listingout, newfilesout, catalogueout};

  listing::passsettings passvalues{values->filecfg,
                                   {values->fileaccess, values->notfileflags, values->fileflags},
                                   values->newdays,
                                   values->losttext};
  AppendingSearchControl searchcontrol(host.fs, paths.tohost(kSearchControlName));
  listing::passcontext context{host.fs, paths,    console,      host.clock,
                               passvalues, outputs, searchcontrol};
  listing::contentsplace place;
  entries::totals sums;
  int status = 0;
  if (listing::writecontents(context, place) != listing::passresult::complete) status = 1;
  if (listing::listareas(context, place, sums) != listing::passresult::complete) status = 1;

  for (host::TextOut* out : {&listingout, &newfilesout, &catalogueout}) {
    if (!out->close().ok) {
      console.printf("Fehler beim Schreiben von %s: %s\n", out->name().c_str(),
                     out->status().error.c_str());
      status = 1;
    }
  }
  if (!searchcontrol.error().ok) {
    console.printf("Fehler beim Schreiben von %s: %s\n", kSearchControlName,
                   searchcontrol.error().error.c_str());
    status = 1;
  }
  console.status("ready.");
  console.write("\n");
  return status;
}

}  // namespace driver
