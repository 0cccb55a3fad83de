#include "host/signals.h"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>

namespace host {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler only; changed while the stop signals are blocked.
const char* const* stopfiles = nullptr;
size_t stopfilecount = 0;
const char* stopmessage = "";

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

StopSignals::StopSignals(const char* message) {
  stopfiles = nullptr;
  stopfilecount = 0;
  stopmessage = message;
  struct sigaction action {};
  action.sa_handler = onstop;
  action.sa_mask = stopset();
  for (size_t i = 0; i < 3; ++i) {
    sigaction(kStopSignals[i], nullptr, &previous_[i]);
    if (previous_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
  // A file-size limit (ulimit -f) would kill the run in the middle of a
  // write; ignored, it is a write that fails with EFBIG, which the run
  // reports and undoes like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  // A parent may have started us with the signals blocked.
  sigset_t set = stopset();
  sigprocmask(SIG_UNBLOCK, &set, &previousmask_);
}

StopSignals::~StopSignals() {
  sigset_t set = stopset();
  if (held_) {
    // Drop what arrived while held; what comes later stays pending until
    // the process ends.
    const struct timespec now {};
    while (sigtimedwait(&set, nullptr, &now) > 0) {
    }
  } else {
    sigprocmask(SIG_BLOCK, &set, nullptr);
  }
  stopfiles = nullptr;
  stopfilecount = 0;
  for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &previous_[i], nullptr);
  if (!held_) sigprocmask(SIG_SETMASK, &previousmask_, nullptr);
}

void StopSignals::remove(const std::string& path) {
  sigset_t set = stopset(), before;
  sigprocmask(SIG_BLOCK, &set, &before);
  files_.push_back(path);
  publish();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void StopSignals::publish() {
  pointers_.clear();
  for (const std::string& file : files_) pointers_.push_back(file.c_str());
  stopfiles = pointers_.data();
  stopfilecount = pointers_.size();
}

void StopSignals::hold() {
  sigset_t set = stopset();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  held_ = true;
}

}  // namespace host
