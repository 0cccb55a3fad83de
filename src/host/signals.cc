#include "host/signals.h"

#include <signal.h>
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

void onstop(int signal) {
  for (size_t i = 0; i < stopfilecount; ++i) unlink(stopfiles[i]);
  ssize_t ignored = write(STDOUT_FILENO, stopmessage, std::strlen(stopmessage));
  (void)ignored;
  _exit(128 + signal);
}

}  // namespace

void removeonstop(const std::vector<std::string>& files, const char* message) {
  stopfilecount = 0;
  for (const std::string& file : files)
    if (stopfilecount < kMaxFiles) stopfiles[stopfilecount++] = file.c_str();
  stopmessage = message;
  struct sigaction action {};
  action.sa_handler = onstop;
  sigemptyset(&action.sa_mask);
  for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
  for (int signal : kStopSignals) sigaction(signal, &action, nullptr);
}

void holdstopsignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal : kStopSignals) sigaddset(&held, signal);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

}  // namespace host
