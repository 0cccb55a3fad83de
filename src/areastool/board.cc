/*
 * Reads the board for the commands and shapes text for their reports. withboard goes from the
 * definition file to the area file's path and its records, and calls `inspect` only when all of
 * that succeeded. An area file may be binary or in text form, and both end up as the same records.
 * Board texts are code page 437 and become UTF-8 on the way out.
 */
#include "areastool/board.h"

#include <algorithm>

#include "host/console.h"
#include "host/format.h"

namespace areastool {

namespace {

// Console text of the shared set-up (code page 437) shown in UTF-8.
class StreamConsole : public host::Console {
 public:
  explicit StreamConsole(std::ostream& out) : out_(out) {}
  void write(std::string_view text) override { out_ << host::cp437toutf8(text); }

 private:
  std::ostream& out_;
};

}  // namespace

// Tries the text form first; what readtextform turns down is read again as binary records. nullopt
// means that the second read failed too. A mistake in the text leaves the records empty.
std::optional<areafile> readareafile(host::Fs& fs, const std::string& hostpath) {
  areafile file;
  if (std::optional<std::string> text = areas::readtextform(fs, hostpath)) {
    areas::parsedsource parsed = areas::parseutf8source(*text);
    if (parsed.error)
      file.mistake = parsed.error;
    else
      file.records = std::move(parsed.records);
    return file;
  }
  std::optional<std::string> raw = host::readall(fs, hostpath);
  if (!raw) return std::nullopt;
  std::string_view rest = *raw;
  // 600 bytes give two records and a tail of 68.
  for (; rest.size() >= areas::kRecordSize; rest.remove_prefix(areas::kRecordSize))
    file.records.push_back(areas::decodearea(rest.substr(0, areas::kRecordSize)));
  file.tailbytes = rest.size();
  return file;
}

bool reportproblems(const areafile& file, const std::string& name, std::ostream& err) {
  if (file.mistake) {
    err << "velkaro-areas: " << name << ":" << file.mistake->line << ": " << file.mistake->message << "\n";
    return false;
  }
  // A short tail is only a warning: the whole records before it are still used.
  if (file.tailbytes > 0)
    err << "velkaro-areas: " << name << ": the last " << file.tailbytes
        << " bytes are no whole record of " << areas::kRecordSize << " bytes and are ignored\n";
  return true;
}

int withboard(const std::string& arg, host::Fs& fs, std::ostream& err, int cantrun,
              const std::function<int(board&)>& inspect) {
  StreamConsole console(err);
  std::string deffile = arg.empty() ? "VELKARO.DEF" : arg;
  driver::runfailure failure;
  std::optional<std::string> deftext = driver::readdefinition(fs, deffile, failure);
  std::optional<driver::settings> values =
      deftext ? driver::readsettings(*deftext, deffile, console, failure) : std::nullopt;
  if (!values) {
    driver::say(console, failure);
    return cantrun;
  }
  dos::DosPaths paths = driver::drivepaths(fs, *deftext, deffile, console);
  std::optional<std::string> areapath = paths.tohost(values->filecfg);
  std::optional<areafile> file = areapath ? readareafile(fs, *areapath) : std::nullopt;
  if (!file) {
    console.printf("FILECFG.PRO not found: %s\n", host::printable(values->filecfg).c_str());
    return cantrun;
  }
  if (!reportproblems(*file, values->filecfg, err)) return cantrun;
  // The board refers to locals of this function, so `inspect` must not keep it after returning.
  board view{fs, *values, paths, file->records};
  return inspect(view);
}

std::string whereis(board& view, const std::string& dospath, const char* what,
                    host::FileKind wanted) {
  std::optional<std::string> hostpath = view.paths.tohost(dospath);
  if (!hostpath)
    return host::format("%s: drive has no %s key", what, dos::drivekey(dospath[0]).c_str());
  // The kind must match as well: a file where a directory is wanted counts as not found.
  if (view.fs.kind(*hostpath) != wanted)
    return host::format("%s NOT FOUND (%s)", what, hostpath->c_str());
  return host::format("%s found (%s)", what, hostpath->c_str());
}

std::string shownreport(std::string_view text) {
  std::string shown;
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    // Works line by line so that the line ends themselves are not escaped.
    shown += host::printable(text.substr(at, end - at));
    if (end < text.size()) shown += '\n';
    at = end + 1;
  }
  return host::cp437toutf8(shown);
}

}  // namespace areastool
