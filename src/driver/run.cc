#include "driver/run.h"

#include <new>
#include <optional>

#include "areas/textform.h"
#include "driver/areaselection.h"
#include "driver/recovery.h"
#include "driver/runoutputs.h"
#include "driver/setup.h"
#include "entries/areablock.h"
#include "entries/description.h"
#include "dos/dospath.h"
#include "dos/zipcopy.h"
#include "host/format.h"
#include "host/messages.h"
#include "listing/passes.h"

namespace driver {

namespace {

void printbanner(host::Console& console) {
  console.printf("\n\n%s\n", kVersionLine);
  console.write(host::tr("Dateiliste und Neuheitenliste der Dateibereiche\n\n\n"));
}

void printusage(host::Console& console) {
  console.write("Usage: VELKARO DEFFILE\n");
  console.write("\n");
  console.write(host::tr("Beispiel: velkaro VELKARO.DEF\n"));
  console.write("\n");
  console.write(host::tr("Wenn die Ausgabedateien schon bestehen, werden die Daten angehaengt.\n"));
  // The limits come from the constants the entries code uses, cast because %ld needs a long
  // whatever their own type is.
  console.printf(host::tr("Einschr\x84nkung: Nicht mehr als %ld Dateien pro Verzeichnis\n"),
                 static_cast<long>(entries::kMaxFiles));
  console.printf(host::tr("               Nicht mehr als %ld Zeichen / Description\n"),
                 static_cast<long>(entries::kDescCapacity));
}

// The settings and what they name on this host.
struct runsetup {
  // The name as given or the default; messages show it, and the check of inputs against outputs
  // looks the file up by it again.
  std::string deffile;
  // Kept after the settings are read from it, because run also hands it to drivepaths.
  std::string deftext;
  settings values;
};

std::optional<runsetup> loadsetup(const std::string& argument, host::Fs& fs, host::Console& console,
                                  runfailure& failure) {
  runsetup setup{argument.empty() ? "VELKARO.DEF" : argument, {}, {}};
  std::optional<std::string> deftext = readdefinition(fs, setup.deffile, failure);
  if (!deftext) return std::nullopt;
  setup.deftext = std::move(*deftext);
  std::optional<settings> values = readsettings(setup.deftext, setup.deffile, console, failure);
  if (!values) return std::nullopt;
  setup.values = std::move(*values);
  return setup;
}

// The zip copies of the lists (ZIPCOPY YES) beside them, but beside no
// device; the index links to those on a served drive, where they are
// downloaded as the area's files are.
void addzipcopies(host::Fs& fs, dos::DosPaths& paths, outputfiles& files) {
  for (size_t id = 0; id < kOutputCount; ++id) {
    const outputkind& kind = kOutputKinds[id];
    if (kind.zipof == kOutputCount || isdevice(fs, files[kind.zipof])) continue;
    const outputfile& list = files[kind.zipof];
    std::string shown = dos::zipcopyname(list.shown);
    // In the list's folder, which was found: a zip that is there is found
    // by letter case as the list was.
    std::string path = paths.tohost(shown).value_or(dos::zipcopyname(list.path));
    std::string_view name = dos::nameinpath(shown);
    std::string_view dosfolder = std::string_view(shown).substr(0, shown.size() - name.size());
    std::string folder = web::areafolderaddress(files.addresses, dosfolder, host::folderof(path));
    if (!folder.empty())
      files.addresses.lists.push_back({std::string(name), web::fileaddress(folder, host::nameof(path))});
    files.each.push_back({kind.key, shown, path, paths.casenote(shown), outputid(id)});
  }
}

// The host paths of the outputs; nullopt, with `failure` set, when one is on
// a drive without a host directory.
std::optional<outputfiles> outputsof(const settings& values, dos::DosPaths& paths, host::Fs& fs,
                                     runfailure& failure) {
  outputfiles files;
  for (size_t id = 0; id < kOutputCount; ++id) {
    const outputkind& kind = kOutputKinds[id];
    if (kind.zipof != kOutputCount) continue;
    files.each.push_back({kind.key, kind.setting ? values.*kind.setting : kind.key, "", "", outputid(id)});
  }
  if (values.htmldir) files.site = outputfile{"HTMLDIR", *values.htmldir, ""};
  files.boardname = values.htmltitle;
  files.append = values.append;
  files.addresses = values.addresses;
  std::vector<outputfile*> all;
  for (outputfile& file : files.each) all.push_back(&file);
  if (files.site) all.push_back(&*files.site);
  for (outputfile* file : all) {
    std::optional<std::string> path = paths.tohost(file->shown);
    if (!path) {
      failure = {runfailure::kind::nohostpath, file->shown};
      return std::nullopt;
    }
    file->path = std::move(*path);
    file->casenote = paths.casenote(file->shown);
  }
  if (values.zipcopy) addzipcopies(fs, paths, files);
  return files;
}

// When FILECFG names the text form of the area file, the records that
// velkaro-areas build makes of it, for the passes to read in the file's
// place; nullopt for the area file itself. The mistake in the text, when
// it has one: the run ends before any output is locked or opened.
std::optional<runfailure> buildareas(host::Fs& fs, dos::DosPaths& paths, const settings& values,
                                     std::optional<std::string>& built) {
  std::optional<std::string> hostpath = paths.tohost(values.filecfg);
  std::optional<std::string> text = hostpath ? areas::readtextform(fs, *hostpath) : std::nullopt;
  if (!text) return std::nullopt;
  areas::parsedsource parsed = areas::parseutf8source(*text);
  if (parsed.error) {
    // The message is UTF-8; one that quotes a character code page 437
    // hasn't shows the bytes of all it can't.
    host::cp437result shown = host::utf8tocp437(parsed.error->message);
    if (!shown.problem.empty()) {
      shown.text.clear();
      for (char c : parsed.error->message) {
        auto byte = static_cast<unsigned char>(c);
        shown.text += byte < 0x80 ? std::string(1, c) : host::format("\\x%02X", static_cast<unsigned>(byte));
      }
    }
    runfailure mistake{runfailure::kind::textform, values.filecfg, "", shown.text};
    mistake.count = parsed.error->line;
    return mistake;
  }
  built.emplace();
  for (const areas::arearec& area : parsed.records) *built += areas::encodearea(area);
  return std::nullopt;
}

// The run's inputs that no output may overwrite, known before the passes:
// the definition file and the area file.
std::optional<runfailure> inputsdistinct(host::Fs& fs, RunOutputs& outputs, dos::DosPaths& paths,
                                         const runsetup& setup) {
  if (auto path = definitionpath(fs, setup.deffile))
    if (auto failure = outputs.distinctfrom({*path}, setup.deffile)) return failure;
  auto path = paths.tohost(setup.values.filecfg);
  return path ? outputs.distinctfrom({*path}, "FILECFG") : std::nullopt;
}

// Both passes into the run's outputs; false when one ended early.
bool writepart(dos::DosPaths& paths, hostservices& host, const settings& values, const std::string* builtareas,
               RunOutputs& outputs, std::vector<std::string>& descfiles, listing::passtotals& totals) {
  entries::outputs out = outputs.texts();
  listing::passsettings passvalues{values.filecfg, areaselection(values), values.newdays, values.losttext};
  listing::passcontext context{host.fs, paths, host.console, host.clock, passvalues,
                               out, outputs.searchcontrol(), descfiles, outputs.site(), builtareas};
  listing::contentsplace place;
  return listing::writecontents(context, place) == listing::passresult::complete &&
         listing::listareas(context, place, totals) == listing::passresult::complete;
}

// The outputs opened, both passes written into them and the part put in
// place: whether it is, and what went wrong, for the run to say.
commitresult writeoutputs(hostservices& host, dos::DosPaths& paths, const runsetup& setup, outputfiles files,
                          listing::passtotals& totals) {
  host::Console& console = host.console;
  if (auto failure = linksowned(host.fs, files)) return {false, {*failure}};
  RunOutputs outputs(host.fs, console, host.clock, std::move(files), std::chrono::seconds(setup.values.lockwait));
  if (auto failure = inputsdistinct(host.fs, outputs, paths, setup)) return {false, {*failure}};
  std::optional<std::string> builtareas;
  if (auto failure = buildareas(host.fs, paths, setup.values, builtareas)) return {false, {*failure}};
  if (std::vector<runfailure> failures = outputs.open(); !failures.empty()) return {false, std::move(failures)};
  console.write("\n");
  console.status("scanning file");
  std::vector<std::string> descfiles;
  const std::string* areas = builtareas ? &*builtareas : nullptr;
  commitresult committed;
  if (writepart(paths, host, setup.values, areas, outputs, descfiles, totals)) {
    if (auto failure = outputs.distinctfrom(descfiles))
      committed.failures.push_back(*failure);
    else
      committed = outputs.commit();
  }
  if (!committed.done) committed.failures.push_back({runfailure::kind::notcommitted});
  return committed;
}

// The closing summary: one line per figure, for a person and for a script
// that reads the log. `zips` are the zip copies written.
void printsummary(host::Console& console, const listing::passtotals& totals, const settings& values,
                  const std::string& zips) {
  console.printf(host::tr("\nBereiche gelistet:        %10lld\n"), static_cast<long long>(totals.areas));
  console.printf(host::tr("Bereiche nicht verf\x81gbar: %10lld\n"), static_cast<long long>(totals.unavailable));
  console.printf(host::tr("Bereiche nicht gelistet:  %10lld\n"), static_cast<long long>(totals.notlisted));
  console.printf(host::tr("Dateien:                  %10lld\n"), static_cast<long long>(totals.sums.files));
  console.printf(host::tr("Bytes:                    %10s\n"), totals.sums.bytes.text().c_str());
  console.printf(host::tr("Neue Dateien:             %10lld\n"), static_cast<long long>(totals.sums.newfiles));
  console.printf(host::tr("Dateien nicht gelistet:   %10lld\n"), static_cast<long long>(totals.leftout));
  console.printf(host::tr("Dateien mit LOSTTEXT:     %10lld\n"), static_cast<long long>(totals.sums.lost));
  std::string written = values.output + ", " + values.newfil + ", " + kOutputKinds[kCatalogue].key + ", " +
                        kOutputKinds[kSearchControl].key;
  if (values.htmldir) written += ", " + *values.htmldir;
  written += zips;
  console.printf(host::tr("Geschrieben: %s\n"), host::printable(written).c_str());
}

}  // namespace

int run(const std::vector<std::string>& args, hostservices& host) {
  host::Console& console = host.console;
  if (!args.empty() && args[0] == "--version") {
    console.printf("velkaro %s\n", kVersion);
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
  // A mistyped option is not a definition file.
  if (args[0].starts_with("-")) {
    console.printf(host::tr("Unbekannte Option %s\n\n"), host::printable(args[0]).c_str());
    printusage(console);
    return 1;
  }

  host::keepfreedmemory();
  runfailure failure;
  std::optional<runsetup> setup = loadsetup(args[0], host.fs, console, failure);
  if (!setup) {
    say(console, failure);
    return 1;
  }
  dos::DosPaths paths = drivepaths(host.fs, setup->deftext, setup->deffile, console);
  std::optional<outputfiles> files = outputsof(setup->values, paths, host.fs, failure);
  if (!files) {
    say(console, failure);
    return 1;
  }
  std::string zips;
  for (const outputfile& file : files->each)
    if (file.kind().zipof != kOutputCount) zips += ", " + file.shown;
  try {
    listing::passtotals totals;
    commitresult written = writeoutputs(host, paths, *setup, std::move(*files), totals);
    for (const runfailure& failure : written.failures) say(console, failure);
    if (!written.done) return 1;
    printsummary(console, totals, setup->values, zips);
  } catch (const std::bad_alloc&) {
    console.write(host::tr("Zu wenig Speicher; keine Ausgabedatei wurde veraendert.\n"));
    return 1;
  }
  if (long long warnings = console.warnings(); warnings > 0)
    console.printf(
        host::plural(warnings, host::tr("Fertig mit %lld Warnung.\n"), host::tr("Fertig mit %lld Warnungen.\n")),
        warnings);
  // On a terminal the last status, as the run has always ended there.
  if (console.terminal()) {
    console.status("ready.");
    console.write("\n");
  } else {
    console.write("ready.\n");
  }
  return setup->values.strict && console.warnings() > 0 ? kWarnedStatus : 0;
}

}  // namespace driver
