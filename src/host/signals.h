// Stopping a run cleanly. A run writes its outputs apart and puts them in
// place at its end; when the sysop (or a shutdown) stops it before that, the
// temporary files go and the outputs stay as they were. Once the run has
// begun to put them in place, a stop no longer changes the outcome.
#ifndef VELKARO_HOST_SIGNALS_H_
#define VELKARO_HOST_SIGNALS_H_

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace host {

// While it lives, SIGINT, SIGTERM and SIGHUP remove the files added with
// `remove`, print `message` (ASCII) on standard output and end the process
// with status 128 + the signal's number. A signal that was ignored when the
// process started (as nohup does with SIGHUP) stays ignored. One object at a
// time. On Windows, Ctrl-C and Ctrl-Break stop as SIGINT does (status 130),
// closing the console window, logging off and shutting down as SIGTERM
// does (status 143). On POSIX, SIGXFSZ is ignored from here on, so that a
// file-size limit makes a write fail instead of killing the run.
class StopSignals {
 public:
  explicit StopSignals(const char* message);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // A file to remove on a stop; add it before creating it, so that no
  // moment exists in which it is there but unknown.
  void remove(const std::string& path);

  // From here on a stop signal changes nothing: it is held back while this
  // object lives and then dropped, and the stop signals stay blocked for the
  // rest of the process, which is about to end with the run's own status.
  void hold();

 private:
  // What the host's way of stopping keeps: the files, and what is to be
  // put back at the end.
  struct state;
  std::unique_ptr<state> state_;
};

// Starts `work` on a thread of its own on which no stop signal is handled.
// A stop is then handled on the thread that adds the files to remove, while
// it stands still, never beside it while it adds one. Every thread of a run
// but its first starts this way, through host::Threads (host/threads.h).
std::thread startthread(std::function<void()> work);

}  // namespace host

#endif  // VELKARO_HOST_SIGNALS_H_
