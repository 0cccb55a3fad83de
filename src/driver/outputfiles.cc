#include "driver/outputfiles.h"

#include "host/dospath.h"
#include "host/messages.h"
#include "web/sitefolder.h"

namespace driver {

namespace {

bool refuse(host::Console& console, const outputfile& output, const std::string& other) {
  console.printf(host::tr("%s und %s bezeichnen dieselbe Datei (%s); es wird nichts geschrieben\n"),
                 output.key.c_str(), other.c_str(), output.shown.c_str());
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

bool samefile(host::Fs& fs, const std::string& a, const std::string& b) {
  auto ida = fs.identity(a), idb = fs.identity(b);
  if (ida && idb) return *ida == *idb;
  if (ida || idb) return false;
  auto folder = fs.identity(host::folderof(a));
  return folder && folder == fs.identity(host::folderof(b)) && host::sameignoringcase(host::nameof(a), host::nameof(b));
}

bool isdevice(host::Fs& fs, const outputfile& file) { return fs.kind(file.path) == host::FileKind::other; }

bool outputsapart(host::Fs& fs, host::Console& console, const outputfiles& files) {
  // The lists would truncate the listing.
  const outputfile* order[] = {&files.listing, &files.catalogue, &files.newfiles, &files.searchcontrol};
  for (size_t second = 0; second < std::size(order); ++second) {
    const outputfile& a = *order[second];
    if (isdevice(fs, a)) continue;
    if (issitename(fs, files, a.path)) return refuse(console, a, "HTMLDIR");
    for (size_t first = 0; first < second; ++first)
      if (samefile(fs, a.path, order[first]->path)) return refuse(console, a, order[first]->key);
  }
  return true;
}

bool outputsapartfrom(host::Fs& fs, host::Console& console, const outputfiles& files, const std::string& path,
                      const std::string& inputname) {
  for (const outputfile* file : {&files.listing, &files.newfiles, &files.catalogue, &files.searchcontrol})
    if (!isdevice(fs, *file) && samefile(fs, file->path, path)) return refuse(console, *file, inputname);
  if (issitename(fs, files, path)) return refuse(console, *files.site, inputname);
  return true;
}

}  // namespace driver
