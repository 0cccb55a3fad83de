// The board as velkaro-areas reads it: the area file, or its text form,
// and for list and check the definition file of a run, read as the run reads
// them.
#ifndef VELKARO_AREASTOOL_BOARD_H_
#define VELKARO_AREASTOOL_BOARD_H_

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "areas/arearec.h"
#include "areas/textform.h"
#include "dos/dospath.h"
#include "driver/setup.h"
#include "host/fs.h"
#include "host/localdays.h"

namespace areastool {

struct areafile {
  std::vector<areas::arearec> records;
  size_t tailbytes = 0;  // a last piece shorter than a record
  std::optional<areas::sourceerror> mistake;  // in the text form, which gives no records then
};

// The board as a run with one definition file sees it.
struct board {
  host::Fs& fs;
  const driver::settings& values;
  dos::DosPaths& paths;
  const std::vector<areas::arearec>& records;
  host::LocalDays days = {};  // the dates of every area's files
};

// The area file, or the records of the text form that may stand in its
// place, as a run reads them.
std::optional<areafile> readareafile(host::Fs& fs, const std::string& hostpath);

// What is wrong with the file, told on `err`; false when it gives no records.
bool reportproblems(const areafile& file, const std::string& name, std::ostream& err);

// Reads the definition file and the area file as a run does, then hands the
// board to `inspect`. Problems are told on `err` in the run's own words.
// `inspect` gives the exit status; `cantrun` is the one when the board
// can't be read.
int withboard(const std::string& arg, host::Fs& fs, std::ostream& err, int cantrun,
              const std::function<int(board&)>& inspect);

// Where a DOS path of the board leads on this host, said for a report.
std::string whereis(board& view, const std::string& dospath, const char* what,
                    host::FileKind wanted);

// A report in UTF-8, as the sysop's terminal shows it, with every control
// byte of the board's texts (a name, a path, a host folder) as \xNN, as
// velkaro's messages show them; the report's own line ends stay.
std::string shownreport(std::string_view text);

}  // namespace areastool

#endif  // VELKARO_AREASTOOL_BOARD_H_
