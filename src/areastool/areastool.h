// velkaro-areas, the sysop's companion to velkaro: builds the binary area
// file (FILECFG.PRO) from a text source and dumps it back, lists the area
// records with the decision a run makes about each, and checks which files
// of the listed areas would get the lost text.
#ifndef VELKARO_AREASTOOL_AREASTOOL_H_
#define VELKARO_AREASTOOL_AREASTOOL_H_

#include <ostream>
#include <string>
#include <vector>

#include "host/fs.h"

namespace areastool {

// Runs velkaro-areas with its arguments (without the program name); reports
// go to `out` (a dump as raw bytes, everything else in UTF-8), complaints to
// `err`. Returns the exit status.
int run(const std::vector<std::string>& args, host::Fs& fs, std::ostream& out, std::ostream& err);

}  // namespace areastool

#endif  // VELKARO_AREASTOOL_AREASTOOL_H_
