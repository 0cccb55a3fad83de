#include "host/signals.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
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

std::thread startthread(std::function<void()> work) {
  // The thread takes the signal mask of the one that starts it.
  sigset_t stops = stopset();
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &stops, &before);
  std::thread thread;
  try {
    thread = std::thread(std::move(work));
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return thread;
}

struct StopSignals::state {
  // Keeps `path` as a C string, which the handler can use without
  // allocating, and hands the handler the list.
  void add(const std::string& path);

  // The names end to end in blocks that never move, so that a name stays
  // where the handler was told it is as the list grows: a site of
  // thousands of pages adds as many, which would take half as much room
  // again as a string each (make bench: the 30,000 areas with the web site,
  // its peak memory).
  static constexpr size_t kBlock = size_t{1} << 16;
  std::vector<std::unique_ptr<char[]>> blocks;
  char* next = nullptr;  // the free room of the last block
  size_t room = 0;
  std::vector<const char*> pointers;
  struct sigaction previous[3];
  sigset_t previousmask;
  bool held = false;
};

void StopSignals::state::add(const std::string& path) {
  size_t size = path.size() + 1;
  if (size > room) {
    room = std::max(kBlock, size);
    blocks.push_back(std::make_unique<char[]>(room));
    next = blocks.back().get();
  }
  std::memcpy(next, path.c_str(), size);
  pointers.push_back(next);
  next += size;
  room -= size;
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
  state_->add(path);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void StopSignals::hold() {
  sigset_t set = stopset();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  state_->held = true;
  // No stop removes anything any more: the list goes, and with a large
  // site its room for the commit (make bench: the 30,000 areas with the web
  // site, its peak memory). Swapped with empty ones: assigning `{}` empties
  // a vector but keeps its room.
  stopfiles = nullptr;
  stopfilecount = 0;
  std::vector<std::unique_ptr<char[]>>().swap(state_->blocks);
  state_->next = nullptr;
  state_->room = 0;
  std::vector<const char*>().swap(state_->pointers);
}

}  // namespace host
