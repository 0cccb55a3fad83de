#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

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

struct StopSignals::state {
  // Hands the handler the files as C strings, which it can use without
  // allocating.
  void publish();

  std::vector<std::string> files;
  std::vector<const char*> pointers;
  const std::string* published = nullptr;  // where `files` was when `pointers` was made
  struct sigaction previous[3];
  sigset_t previousmask;
  bool held = false;
};

void StopSignals::state::publish() {
  // Made anew only when the list has grown its room, and its strings with
  // it may have moved; otherwise the one file added is added: a site of
  // thousands of pages adds as many files.
  if (files.data() == published && pointers.size() + 1 == files.size()) {
    pointers.push_back(files.back().c_str());
  } else {
    pointers.clear();
    for (const std::string& file : files) pointers.push_back(file.c_str());
    published = files.data();
  }
  stopfiles = pointers.data();
  stopfilecount = pointers.size();
}

StopSignals::StopSignals(const char* message) : state_(std::make_unique<state>()) {
  stopfiles = nullptr;
  stopfilecount = 0;
  stopmessage = message;
  struct sigaction action {};
  action.sa_handler = onstop;
  action.sa_mask = stopset();
  for (size_t i = 0; i < 3; ++i) {
    sigaction(kStopSignals[i], nullptr, &state_->previous[i]);
    if (state_->previous[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
  }
  // A file-size limit (ulimit -f) would kill the run in the middle of a
  // write; ignored, it is a write that fails with EFBIG, which the run
  // reports and undoes like any other.
  std::signal(SIGXFSZ, SIG_IGN);
  // A parent may have started us with the signals blocked.
  sigset_t set = stopset();
  sigprocmask(SIG_UNBLOCK, &set, &state_->previousmask);
}

StopSignals::~StopSignals() {
  sigset_t set = stopset();
  if (state_->held) {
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
  for (size_t i = 0; i < 3; ++i) sigaction(kStopSignals[i], &state_->previous[i], nullptr);
  if (!state_->held) sigprocmask(SIG_SETMASK, &state_->previousmask, nullptr);
}

void StopSignals::remove(const std::string& path) {
  sigset_t set = stopset(), before;
  sigprocmask(SIG_BLOCK, &set, &before);
  state_->files.push_back(path);
  state_->publish();
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void StopSignals::hold() {
  sigset_t set = stopset();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  state_->held = true;
  // No stop removes anything any more: the list goes, and with a large
  // site its room for the commit. Swapped with empty ones: assigning `{}`
  // empties a vector but keeps its room.
  stopfiles = nullptr;
  stopfilecount = 0;
  std::vector<std::string>().swap(state_->files);
  std::vector<const char*>().swap(state_->pointers);
  state_->published = nullptr;
}

}  // namespace host
