#include "driver/outputfiles.h"

#include "dos/dospath.h"
#include "host/messages.h"
#include "host/runnames.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

bool refuse(host::Console& console, const outputfile& output, const std::string& other) {
  console.printf(host::tr("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n"),
                 output.key.c_str(), host::printable(other).c_str(), host::printable(output.shown).c_str());
  return false;
}

// The run would take an output so named for its own file: lock it, read
// it as a journal, remove it as a leftover.
bool refuserunname(host::Console& console, const outputfile& output) {
  console.printf(host::tr("%s (%s) tr\x84gt einen Namen, den velkaro f\x81r eigene Dateien braucht; es wird nichts "
                          "geschrieben\n"),
                 output.key.c_str(), output.shown.c_str());
  return false;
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

bool outputsapart(host::Fs& fs, host::Console& console, const outputfiles& files) {
  if (files.site && host::isrunname(host::nameof(files.site->path))) return refuserunname(console, *files.site);
  // In the table's order: the lists would truncate the listing.
  for (size_t second = 0; second < files.each.size(); ++second) {
    const outputfile& a = files.each[second];
    if (isdevice(fs, a)) continue;
    if (host::isrunname(host::nameof(a.path))) return refuserunname(console, a);
    if (issitename(fs, files, a.path)) return refuse(console, a, "HTMLDIR");
    for (size_t first = 0; first < second; ++first)
      if (samefile(fs, a.path, files.each[first].path)) return refuse(console, a, files.each[first].key);
  }
  return true;
}

bool linksowned(host::Fs& fs, host::Console& console, const outputfiles& files) {
  std::vector<const outputfile*> all;
  for (const outputfile& file : files.each) all.push_back(&file);
  if (files.site) all.push_back(&*files.site);
  for (const outputfile* file : all)
    for (const host::linkfound& link : fs.linksalong(file->path)) {
      if (link.ownedbyrun || link.ownedbyroot) continue;
      console.printf(host::tr("%s (%s): der Verweis %s geh\x94rt %s, weder dem Benutzer dieses Laufs noch root; es "
                              "wird nichts geschrieben\n"),
                     file->key.c_str(), file->shown.c_str(), link.path.c_str(), link.owner.c_str());
      return false;
    }
  return true;
}

bool outputsapartfrom(host::Fs& fs, host::Console& console, const outputfiles& files,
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
      if (same(output, input)) return refuse(console, *file, name);
    if (issitename(fs, files, path)) return refuse(console, *files.site, name);
  }
  return true;
}

}  // namespace driver
