#include <cstring>
#include <mutex>

#include "host/signals.h"
#include "host/winapi.h"

namespace host {

// The console's control handler runs on a thread of its own; what it reads
// is guarded by `guard`.
struct stopper {
  static BOOL WINAPI oncontrol(DWORD event);

  static inline std::mutex guard;
  static inline StopSignals* active = nullptr;
  // Set by `hold`; stays set after the object is gone.
  static inline bool held = false;
  static inline const char* message = "";
};

BOOL WINAPI stopper::oncontrol(DWORD event) {
  bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  std::unique_lock<std::mutex> lock(guard);
  if (held) {
    lock.unlock();
    if (interrupt) return TRUE;
    // Closing the console ends the process when the handler returns: it
    // waits here for the run to finish its commit and end with its status.
    Sleep(INFINITE);
  }
  if (!active) return FALSE;
  for (const std::string& file : active->files_) DeleteFileW(widen(file).c_str());
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), message, static_cast<DWORD>(std::strlen(message)), &written, nullptr);
  // As a signal ends a POSIX process: at once, whatever the main thread
  // is doing.
  TerminateProcess(GetCurrentProcess(), interrupt ? 128 + 2 : 128 + 15);
  return TRUE;
}

StopSignals::StopSignals(const char* message) {
  std::lock_guard<std::mutex> lock(stopper::guard);
  stopper::active = this;
  stopper::held = false;
  stopper::message = message;
  SetConsoleCtrlHandler(stopper::oncontrol, TRUE);
}

StopSignals::~StopSignals() {
  std::lock_guard<std::mutex> lock(stopper::guard);
  stopper::active = nullptr;
  // Once held, a stop stays without effect until the process ends.
  if (!stopper::held) SetConsoleCtrlHandler(stopper::oncontrol, FALSE);
}

void StopSignals::remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(stopper::guard);
  files_.push_back(path);
}

void StopSignals::hold() {
  std::lock_guard<std::mutex> lock(stopper::guard);
  stopper::held = true;
}

}  // namespace host
