#include "driver/outputfiles.h"

#include "dos/dospath.h"
#include "host/messages.h"
#include "host/runnames.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

runfailure refuse(const outputfile& output, const std::string& other) {
  return {runfailure::kind::sameoutput, output.shown, "", "", other, output.key};
}

// The run would take an output so named for its own file: lock it, read
// it as a journal, remove it as a leftover.
runfailure refuserunname(const outputfile& output) {
  return {runfailure::kind::runname, output.shown, "", "", "", output.key};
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

// The folder and name are filled in only when the file has no identity, and `same` reads them only
// then.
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
  // One exists and the other doesn't, so they can't be one file.
  if (a.file || b.file) return false;
  // Neither exists yet: /l/NEW.TXT and /l/new.txt count as one file. Without the test of
  // `a.folder`, two missing folders would count as the same.
  return a.folder && a.folder == b.folder && dos::sameignoringcase(a.name, b.name);
}

}  // namespace

runfailure cannotopen(const outputfile& file, const std::string& tried, const host::Status& status) {
  return {runfailure::kind::cannotopen, file.shown, tried, status.error + file.casenote};
}

bool samefile(host::Fs& fs, const std::string& a, const std::string& b) { return same(identify(fs, a), identify(fs, b)); }

bool isdevice(host::Fs& fs, const outputfile& file) { return fs.kind(file.path) == host::FileKind::other; }

std::optional<runfailure> outputsapart(host::Fs& fs, const outputfiles& files) {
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

std::optional<runfailure> linksowned(host::Fs& fs, const outputfiles& files) {
  std::vector<const outputfile*> all;
  for (const outputfile& file : files.each) all.push_back(&file);
  if (files.site) all.push_back(&*files.site);
  for (const outputfile* file : all)
    for (const host::linkfound& link : fs.linksalong(file->path))
      if (!link.ownedbyrun && !link.ownedbyroot)
        return runfailure{runfailure::kind::foreignlink, file->shown, link.path, "", link.owner, file->key};
  return std::nullopt;
}

std::optional<runfailure> outputsapartfrom(host::Fs& fs, const outputfiles& files,
                                           const std::vector<std::string>& paths, const std::string& inputname) {
  // The outputs are looked up once: a board of many areas has as many
  // description files (make bench: the 20,000 areas of 5 files).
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

}  // namespace driver
