// One run of the program, from the banner to "ready.".
#ifndef VELKARO_DRIVER_RUN_H_
#define VELKARO_DRIVER_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/fs.h"

namespace driver {

struct settings {
  std::string output;
  std::string newfil;
  std::string filecfg;
  std::string notfileflags;
  std::string fileflags;
  uint16_t fileaccess = 0;
  int16_t newdays = 0;
  std::string losttext;
};

struct hostservices {
  host::Fs& fs;
  host::Console& console;
  host::Clock& clock;
};

inline constexpr const char* kVersionLine = "VELKARO - Proboard Version 1.0";

// Runs the program with its command-line arguments (without the program
// name); returns the exit status.
int run(const std::vector<std::string>& args, hostservices& host);

}  // namespace driver

#endif  // VELKARO_DRIVER_RUN_H_
