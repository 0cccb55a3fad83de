// Stopping a run cleanly. A run writes its outputs apart and puts them in
// place at its end; when the sysop (or a shutdown) stops it before that, the
// temporary files go and the outputs stay as they were.
#ifndef VELKARO_HOST_SIGNALS_H_
#define VELKARO_HOST_SIGNALS_H_

#include <signal.h>

#include <string>
#include <vector>

namespace host {

// While it lives, SIGINT, SIGTERM and SIGHUP remove `files`, print `message`
// (ASCII) on standard output and end the process with status 128 + the
// signal's number. A signal that was ignored when the process started (as
// nohup does with SIGHUP) stays ignored. `files` must stay alive and
// unchanged while this object lives.
class StopSignals {
 public:
  StopSignals(const std::vector<std::string>& files, const char* message);
  // Restores the handling and the signal mask found before; a signal held
  // back by hold() then takes its ordinary course.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Holds the stop signals back: what the run does from here on, it
  // finishes.
  void hold();

 private:
  struct sigaction previous_[3];
  sigset_t previousmask_;
};

}  // namespace host

#endif  // VELKARO_HOST_SIGNALS_H_
