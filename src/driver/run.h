// One run of the program, from the banner to "ready.".
#ifndef VELKARO_DRIVER_RUN_H_
#define VELKARO_DRIVER_RUN_H_

#include <string>
#include <vector>

#include "host/console.h"
#include "host/fs.h"

namespace driver {

struct hostservices {
  host::Fs& fs;
  host::Console& console;
  host::Clock& clock;
};

// The banner shows the first two numbers of the version (CMakeLists.txt's
// project), --version all of it.
inline constexpr const char* kVersionLine = "VELKARO - Proboard Version " VELKARO_BANNER_VERSION;
inline constexpr const char* kVersion = VELKARO_VERSION;

// Runs the program with its command-line arguments (without the program
// name); returns the exit status.
int run(const std::vector<std::string>& args, hostservices& host);

}  // namespace driver

#endif  // VELKARO_DRIVER_RUN_H_
