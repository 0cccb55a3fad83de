#include <algorithm>

#include "host/format.h"
#include "host/memoryfile.h"
#include "listing/passes.h"

namespace listing {

namespace {

constexpr size_t kNameColumns = 69;

}  // namespace

std::string contentsentry(const std::string& name) {
  // Every entry keeps its 81 bytes so that the placeholders stay where the
  // area pass looks for them: a longer name is cut, and a line end inside a
  // name (which the file would get as CR LF) is shown as a blank.
  std::string shown = name.substr(0, kNameColumns);
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  std::string entry = host::format(" %-69s", shown.c_str());
  for (size_t i = shown.size() + 2; i < entry.size(); ++i) entry[i] = '.';
  entry += " =#####= ";
  return entry;
}

passresult writecontents(passcontext& context, contentsplace& place) {
  dos::TextOut& filelist = context.out.filelist;
  context.console.status("Create index");
  filelist.write("\n\n");
  filelist.write(host::runs({{"\xDA", 1}, {"\xC4", 76}, {"\xBF\n", 1}}));
  filelist.write(host::runs({{"\xB3 INHALTSVERZEICHNIS", 1}, {" ", 51}, {"=Line=\xB3\n", 1}}));
  filelist.write(host::runs({{"\xC0", 1}, {"\xC4", 76}, {"\xD9\n", 1}}));
  filelist.write("\n");
  place.start = filelist.position();

  host::Status status;
  auto file = openareafile(context, status);
  if (!file) return areafilemissing(context, status);
  areas::arearec area;
  while (file->next(area)) {
    if (!areas::areaselect(area, context.settings.rule)) continue;
    filelist.write(contentsentry(area.name));
    filelist.write("\n");
  }
  return file->failed() ? areafilemissing(context, kReadError) : passresult::complete;
}

std::unique_ptr<areas::AreaFile> openareafile(passcontext& context, host::Status& status) {
  if (context.builtareas)
    return std::make_unique<areas::AreaFile>(std::make_unique<host::MemoryReader>(*context.builtareas));
  auto path = context.paths.tohost(context.settings.filecfg);
  if (!path) status = kNoDrive;
  return path ? areas::AreaFile::open(context.fs, *path, &status) : nullptr;
}

passresult areafilemissing(passcontext& context, const host::Status& status) {
  // Said whatever the file is called, and also when it opens but can't be
  // read (a directory, an I/O error).
  context.console.write("FILECFG.PRO not found\n");
  context.console.detail(context.paths.tohost(context.settings.filecfg).value_or(context.settings.filecfg),
                         status.error + context.paths.casenote(context.settings.filecfg));
  return passresult::noareafile;
}

}  // namespace listing
