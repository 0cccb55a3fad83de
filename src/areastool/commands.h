// The commands of velkaro-areas, one file each; `run` (areastool.h) picks
// one by the arguments. Each returns its exit status; reports go to `out`,
// complaints to `err`.
#ifndef VELKARO_AREASTOOL_COMMANDS_H_
#define VELKARO_AREASTOOL_COMMANDS_H_

#include <ostream>
#include <string>

#include "host/fs.h"

namespace areastool {

// Builds the area file `target` from the text form in `sourcename`.
int build(const std::string& sourcename, const std::string& target, host::Fs& fs, std::ostream& out,
          std::ostream& err);

// Writes the text form of the area file `name` (raw bytes).
int dump(const std::string& name, host::Fs& fs, std::ostream& out, std::ostream& err);

// Every area record of the board of `deffile` with what a run decides of it;
// 1 when the board can't be read.
int list(const std::string& deffile, host::Fs& fs, std::ostream& out, std::ostream& err);

// Every line of the listed areas' description files whose text doesn't reach
// the listing, and why: 0 when all of it does, 1 when some doesn't, 2 when
// the board can't be read.
int check(const std::string& deffile, host::Fs& fs, std::ostream& out, std::ostream& err);

}  // namespace areastool

#endif  // VELKARO_AREASTOOL_COMMANDS_H_
