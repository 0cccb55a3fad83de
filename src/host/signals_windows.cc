#include <cstring>
#include <mutex>
#include <vector>

#include "host/signals.h"
#include "host/winapi.h"

namespace host {

namespace {

// The console's control handler runs on a thread of its own; what it reads
// is guarded by `guard`.
std::mutex guard;
const std::vector<std::string>* activefiles = nullptr;  // of the living object
// Set by `hold`; stays set after the object is gone.
bool held = false;
const char* message = "";

BOOL WINAPI oncontrol(DWORD event) {
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  std::unique_lock<std::mutex> lock(guard);
  if (held) {
    lock.unlock();
    if (interrupt) return TRUE;
    // Closing the console ends the process when the handler returns: it
    // waits here for the run to finish its commit and end with its status.
    Sleep(INFINITE);
  }
  if (!activefiles) return FALSE;
  for (const std::string& file : *activefiles) DeleteFileW(widen(file).c_str());
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), message, static_cast<DWORD>(std::strlen(message)), &written, nullptr);
  // As a signal ends a POSIX process: at once, whatever the main thread
  // is doing.
  TerminateProcess(GetCurrentProcess(), interrupt ? 128 + 2 : 128 + 15);
  return TRUE;
}

}  // namespace

struct StopSignals::state {
  std::vector<std::string> files;
};

StopSignals::StopSignals(const char* stopmessage) : state_(std::make_unique<state>()) {
  std::lock_guard<std::mutex> lock(guard);
  activefiles = &state_->files;
  held = false;
  message = stopmessage;
  SetConsoleCtrlHandler(oncontrol, TRUE);
}

StopSignals::~StopSignals() {
  std::lock_guard<std::mutex> lock(guard);
  activefiles = nullptr;
  // Once held, a stop stays without effect until the process ends.
  if (!held) SetConsoleCtrlHandler(oncontrol, FALSE);
}

void StopSignals::remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(guard);
  state_->files.push_back(path);
}

void StopSignals::hold() {
  std::lock_guard<std::mutex> lock(guard);
  held = true;
}

// Ctrl-C and the other console events come on a thread of the system's own.
std::thread startthread(std::function<void()> work) { return std::thread(std::move(work)); }

}  // namespace host
