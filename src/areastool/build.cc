#include "areastool/commands.h"

#include <cctype>
#include <optional>

#include "areas/arearec.h"
#include "areas/textform.h"
#include "host/console.h"
#include "host/format.h"

namespace areastool {

namespace {

// A target such as C:\PB\FILECFG.PRO would become a file of that name here;
// where the host has drive letters it is the host's own path.
bool looksdos(const std::string& path) {
  if (host::kDriveLetters) return false;
  bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  return drive || path.find('\\') != std::string::npos;
}

}  // namespace

int build(const std::string& sourcename, const std::string& target, host::Fs& fs, std::ostream& out,
          std::ostream& err) {
  if (looksdos(target)) {
    err << "velkaro-areas: " << target << " is a DOS path; give the area file's path on this host,"
        << " e.g. drive_c/pb/FILECFG.PRO\n";
    return 1;
  }
  host::Status read;
  std::optional<std::string> source = host::readall(fs, sourcename, &read);
  if (!source) {
    err << "velkaro-areas: can't read " << sourcename << ": " << read.error << "\n";
    return 1;
  }
  areas::parsedsource parsed = areas::parseutf8source(*source);
  if (parsed.error) {
    err << "velkaro-areas: " << sourcename << ":" << parsed.error->line << ": " << parsed.error->message << "\n";
    return 1;
  }
  std::string bytes;
  for (const areas::arearec& area : parsed.records) bytes += areas::encodearea(area);

  // Written aside and renamed, so that a failed build leaves the old file.
  std::string temporary = target + ".new";
  host::Status status;
  auto file = fs.openwrite(temporary, host::OpenMode::create, &status);
  if (file) {
    status = host::syncandclose(*file, file->append(bytes));
    if (status.ok) status = fs.rename(temporary, target);
    // The failure told is the write's; a file left under the temporary name
    // is written over by the next build.
    if (!status.ok) static_cast<void>(fs.remove(temporary));
  }
  if (!file || !status.ok) {
    err << "velkaro-areas: can't write " << target << ": " << status.error << "\n";
    return 1;
  }
  out << host::format(host::plural(static_cast<long long>(parsed.records.size()), "%s: %zu area record\n",
                                   "%s: %zu area records\n"),
                      target.c_str(), parsed.records.size());
  return 0;
}

}  // namespace areastool
