/*
 * Turns an area file's records into their text form on `out`, converted from code page 437 to
 * UTF-8.
 */
#include "areastool/commands.h"

#include <optional>

#include "areas/textform.h"
#include "areastool/board.h"
#include "host/console.h"

namespace areastool {

int dump(const std::string& name, host::Fs& fs, std::ostream& out, std::ostream& err) {
  std::optional<areafile> file = readareafile(fs, name);
  if (!file) {
    err << "velkaro-areas: can't read " << name << "\n";
    return 1;
  }
  // A short tail is only reported: the whole records before it are still dumped.
  if (!reportproblems(*file, name, err)) return 1;
  out << host::cp437toutf8(areas::writesource(file->records));
  return 0;
}

}  // namespace areastool
