/*
 * Makes a stop signal unlink the listed files, print a message and end the process. The
 * constructor fills the file list and message, which are shared by the whole process, before it
 * installs the handler; the destructor puts the earlier handlers and mask back.
 */
#include "host/signals.h"

#include <unistd.h>

#include <cstring>

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kMaxFiles = 8;

// Read by the handler only; filled before the handler is installed.
const char* stopfiles[kMaxFiles];
size_t stopfilecount = 0;
const char* stopmessage = "";

// unlink, write and _exit may be called in a signal handler; _exit runs no destructors. SIGTERM
// (15) gives status 143.
void onstop(int signal) {
  for (size_t i = 0; i < stopfilecount; ++i) unlink(stopfiles[i]);
  ssize_t ignored = write(STDOUT_FILENO, stopmessage, std::strlen(stopmessage));
  (void)ignored;
  _exit(128 + signal);
}

sigset_t stopset() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kStopSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

StopSignals::StopSignals(const std::vector<std::string>& files, const char* message) {
  stopfilecount = 0;
  // Only the pointers are kept, so the strings in `files` must outlive this object.
  for (const std::string& file : files)
    if (stopfilecount < kMaxFiles) stopfiles[stopfilecount++] = file.c_str();
  stopmessage = message;
  struct sigaction action {};
  action.sa_handler = onstop;
  // A second stop signal of another kind waits while the handler runs.
  action.sa_mask = stopset();
  for (size_t i = 0; i < 3; ++i) {
    sigaction(kStopSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
  // A parent may have started us with the signals blocked.
  sigset_t set = stopset();
  sigprocmask(SIG_UNBLOCK, &set, &previousmask_);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  sigprocmask(SIG_SETMASK, &previousmask_, nullptr);
}

// Blocked, not ignored: a stop arriving now stays pending and unlinks nothing.
void StopSignals::hold() {
  sigset_t set = stopset();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace host
