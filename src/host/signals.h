// Stopping a run cleanly. A run writes its outputs apart and puts them in
// place at its end; when the sysop (or a shutdown) stops it before that, the
// temporary files go and the outputs stay as they were.
#ifndef VELKARO_HOST_SIGNALS_H_
#define VELKARO_HOST_SIGNALS_H_

#include <string>
#include <vector>

namespace host {

// From now on SIGINT, SIGTERM and SIGHUP remove `files`, print `message`
// (ASCII) on standard output and end the process with status 128 + the
// signal's number. `files` must stay alive and unchanged while armed.
void removeonstop(const std::vector<std::string>& files, const char* message);

// Holds the stop signals back until the process ends: what the run does
// from here on, it finishes.
void holdstopsignals();

}  // namespace host

#endif  // VELKARO_HOST_SIGNALS_H_
