#include "driver/outputfiles.h"

#include "dos/dospath.h"
#include "host/messages.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

bool refuse(host::Console& console, const outputfile& output, const std::string& other) {
  console.printf(host::tr("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n"),
                 output.key.c_str(), host::printable(other).c_str(), host::printable(output.shown).c_str());
  return false;
}

// Whether `path` is one of the names the site has in its folder.
bool issitename(host::Fs& fs, const outputfiles& files, const std::string& path) {
  if (!files.site) return false;
  std::string name = host::nameof(path);
  if (!web::issitepage(name) && name != web::kRecordName) return false;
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
  // The lists would truncate the listing.
  const outputfile* order[] = {&files.filelist, &files.catalogue, &files.newfiles, &files.searchcontrol};
  for (size_t second = 0; second < std::size(order); ++second) {
    const outputfile& a = *order[second];
    if (isdevice(fs, a)) continue;
    if (issitename(fs, files, a.path)) return refuse(console, a, "HTMLDIR");
    for (size_t first = 0; first < second; ++first)
      if (samefile(fs, a.path, order[first]->path)) return refuse(console, a, order[first]->key);
  }
  return true;
}

bool outputsapartfrom(host::Fs& fs, host::Console& console, const outputfiles& files,
                      const std::vector<std::string>& paths, const std::string& inputname) {
  // The outputs are looked up once: a board of many areas has as many
  // description files.
  std::vector<std::pair<const outputfile*, fileidentity>> outputs;
  for (const outputfile* file : {&files.filelist, &files.newfiles, &files.catalogue, &files.searchcontrol})
    if (!isdevice(fs, *file)) outputs.emplace_back(file, identify(fs, file->path));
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
