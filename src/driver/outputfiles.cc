#include "driver/outputfiles.h"

#include "dos/dospath.h"
#include "host/format.h"
#include "host/messages.h"
#include "host/runnames.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

outputfailure refuse(const outputfile& output, const std::string& other) {
  return {outputfailure::kind::sameoutput, output.shown, "", "", other, output.key};
}

// The run would take an output so named for its own file: lock it, read
// it as a journal, remove it as a leftover.
outputfailure refuserunname(const outputfile& output) {
  return {outputfailure::kind::runname, output.shown, "", "", "", output.key};
}

// Whether `path` is one of the names the site has in its folder.
bool issitename(host::Fs& fs, const outputfiles& files, const std::string& path) {
  if (!files.site) return false;
  std::string name = host::nameof(path);
  if (!web::issitepage(name) && name != host::kRecordName) return false;
  auto folder = fs.identity(host::folderof(path));
  return folder && folder == fs.identity(files.site->path);
}

}  // namespace

namespace {

// What tells whether two paths name one file: the file's identity where it
// exists, otherwise its folder's and its name.
struct fileidentity {
  std::optional<std::pair<uint64_t, uint64_t>> file, folder;
  std::string name;
};

fileidentity identify(host::Fs& fs, const std::string& path) {
  fileidentity found{fs.identity(path), std::nullopt, {}};
  if (!found.file) {
    found.folder = fs.identity(host::folderof(path));
    found.name = host::nameof(path);
  }
  return found;
}

bool same(const fileidentity& a, const fileidentity& b) {
  if (a.file && b.file) return *a.file == *b.file;
  if (a.file || b.file) return false;
  return a.folder && a.folder == b.folder && dos::sameignoringcase(a.name, b.name);
}

}  // namespace

outputfailure cannotopen(const outputfile& file, const std::string& tried, const host::Status& status) {
  return {outputfailure::kind::cannotopen, file.shown, tried, status.error + file.casenote};
}

bool samefile(host::Fs& fs, const std::string& a, const std::string& b) { return same(identify(fs, a), identify(fs, b)); }

bool isdevice(host::Fs& fs, const outputfile& file) { return fs.kind(file.path) == host::FileKind::other; }

std::optional<outputfailure> outputsapart(host::Fs& fs, const outputfiles& files) {
  if (files.site && host::isrunname(host::nameof(files.site->path))) return refuserunname(*files.site);
  // In the table's order: the lists would truncate the listing.
  for (size_t second = 0; second < files.each.size(); ++second) {
    const outputfile& a = files.each[second];
    if (isdevice(fs, a)) continue;
    if (host::isrunname(host::nameof(a.path))) return refuserunname(a);
    if (issitename(fs, files, a.path)) return refuse(a, "HTMLDIR");
    for (size_t first = 0; first < second; ++first)
      if (samefile(fs, a.path, files.each[first].path)) return refuse(a, files.each[first].key);
  }
  return std::nullopt;
}

std::optional<outputfailure> linksowned(host::Fs& fs, const outputfiles& files) {
  std::vector<const outputfile*> all;
  for (const outputfile& file : files.each) all.push_back(&file);
  if (files.site) all.push_back(&*files.site);
  for (const outputfile* file : all)
    for (const host::linkfound& link : fs.linksalong(file->path))
      if (!link.ownedbyrun && !link.ownedbyroot)
        return outputfailure{outputfailure::kind::foreignlink, file->shown, link.path, "", link.owner, file->key};
  return std::nullopt;
}

std::optional<outputfailure> outputsapartfrom(host::Fs& fs, const outputfiles& files,
                                              const std::vector<std::string>& paths, const std::string& inputname) {
  // The outputs are looked up once: a board of many areas has as many
  // description files.
  std::vector<std::pair<const outputfile*, fileidentity>> outputs;
  for (const outputfile& file : files.each)
    if (!isdevice(fs, file)) outputs.emplace_back(&file, identify(fs, file.path));
  for (const std::string& path : paths) {
    const std::string& name = inputname.empty() ? path : inputname;
    fileidentity input = identify(fs, path);
    for (const auto& [file, output] : outputs)
      if (same(output, input)) return refuse(*file, name);
    if (issitename(fs, files, path)) return refuse(*files.site, name);
  }
  return std::nullopt;
}

void say(host::Console& console, const outputfailure& failure) {
  std::string shown = host::printable(failure.shown);
  switch (failure.what) {
    case outputfailure::kind::nohostpath:
      console.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"), shown.c_str());
      break;
    case outputfailure::kind::sameoutput:
      console.printf(host::tr("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n"),
                     failure.key.c_str(), host::printable(failure.name).c_str(), shown.c_str());
      break;
    case outputfailure::kind::runname:
      console.printf(host::tr("%s (%s) tr\x84gt einen Namen, den velkaro f\x81r eigene Dateien braucht; es wird "
                              "nichts geschrieben\n"),
                     failure.key.c_str(), failure.shown.c_str());
      break;
    case outputfailure::kind::foreignlink:
      console.printf(host::tr("%s (%s): der Verweis %s geh\x94rt %s, weder dem Benutzer dieses Laufs noch root; es "
                              "wird nichts geschrieben\n"),
                     failure.key.c_str(), failure.shown.c_str(), failure.path.c_str(), failure.name.c_str());
      break;
    case outputfailure::kind::lockbusy:
      if (failure.process > 0)
        console.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt (von Prozess %ld); keine "
                                "Ausgabedatei wurde veraendert. Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                       host::printable(failure.path).c_str(), static_cast<long long>(failure.count), failure.process);
      else
        console.printf(host::tr("Die Sperre %s ist nach %lld Sekunden noch belegt; keine Ausgabedatei wurde "
                                "veraendert. Die Wartezeit setzt LOCKWAIT in der Def-Datei.\n"),
                       host::printable(failure.path).c_str(), static_cast<long long>(failure.count));
      break;
    case outputfailure::kind::journalrunning:
      console.printf(host::tr("Das Journal %s geh\x94rt einem Lauf, der noch schreibt; keine Ausgabedatei wurde "
                              "veraendert.\n"),
                     failure.path.c_str());
      break;
    case outputfailure::kind::journalrefused:
      console.printf(host::tr("Das Journal %s wird nicht befolgt; es stammt nicht von einem abgebrochenen Lauf mit "
                              "diesen Ausgabedateien. Bitte die Ausgabedateien pruefen und das Journal loeschen.\n"),
                     host::printable(failure.path).c_str());
      console.detail(failure.path, failure.error);
      break;
    case outputfailure::kind::textform:
      console.printf(host::tr("Fehler in %s (FILECFG), Zeile %d: %s\n"), failure.shown.c_str(),
                     static_cast<int>(failure.count), failure.error.c_str());
      console.write(host::tr("Keine Ausgabedatei wurde veraendert.\n"));
      break;
    case outputfailure::kind::cannotopen:
      console.printf(host::tr("Ausgabedatei %s konnte nicht ge\x94" "ffnet werden\n"), shown.c_str());
      console.detail(failure.path, failure.error);
      break;
    case outputfailure::kind::cannotread:
      console.printf(host::tr("Fehler beim Lesen von %s; keine Ausgabedatei wurde veraendert.\n"),
                     shown.c_str());
      console.detail(failure.path, failure.error);
      break;
    case outputfailure::kind::notsite:
      console.printf(host::tr("Der Ordner %s (HTMLDIR) enthaelt %s, das nicht von velkaro stammt; die Web-Seiten "
                              "brauchen einen leeren Ordner fuer sich.\n"),
                     shown.c_str(), failure.name.c_str());
      console.detail(failure.path, failure.error);
      break;
    case outputfailure::kind::othersite: {
      std::string runner = host::printable(host::runuser()), owner = host::printable(failure.name);
      console.printf(host::tr("Die Web-Seiten in %s (HTMLDIR) hat velkaro als Benutzer %s geschrieben, dieser Lauf "
                              "ist %s. Entweder velkaro als %s starten oder den Ordner dem Benutzer %s geben:\n"
                              "  chown -R %s %s\n"),
                     shown.c_str(), owner.c_str(), runner.c_str(), owner.c_str(),
                     runner.c_str(), runner.c_str(), host::printable(host::shellword(failure.path)).c_str());
      break;
    }
    case outputfailure::kind::cannotwrite:
      console.printf(host::tr("Fehler beim Schreiben von %s: %s\n"), shown.c_str(), failure.error.c_str());
      break;
    case outputfailure::kind::cannotundo:
      console.printf(host::tr("Fehler beim Zuruecknehmen von %s: %s\n"), shown.c_str(), failure.error.c_str());
      break;
    case outputfailure::kind::notcommitted:
      console.write(host::tr("Keine Ausgabedatei wurde veraendert.\n"));
      break;
  }
}

}  // namespace driver
