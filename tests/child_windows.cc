#include <optional>
#include <utility>

#include "host/winapi.h"
#include "tests/child.h"

namespace testutil {

namespace {

HANDLE handle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

Child::Child(const std::string& program, const std::string& folder, const std::vector<std::string>& environment) {
  // Ctrl-C goes through a console. Run from a pipe (ctest, Wine), the tests
  // make one of their own, which the children share; their output goes to
  // the pipe.
  static const bool console = [] {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return true;
    FreeConsole();
    return AllocConsole() != 0;
  }();
  (void)console;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return;
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write;
  startup.hStdError = write;
  std::wstring command = L"\"" + host::widen(program) + L"\" VELKARO.DEF";
  // The child takes the environment the tests have while it is started,
  // which is given back at once.
  std::vector<std::string> changes{"LC_ALL=C"};
  changes.insert(changes.end(), environment.begin(), environment.end());
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> before;
  for (const std::string& change : changes) {
    size_t equals = change.find('=');
    std::wstring name = host::widen(change.substr(0, equals)), value = host::widen(change.substr(equals + 1));
    wchar_t old[32768];
    DWORD length = GetEnvironmentVariableW(name.c_str(), old, 32768);
    before.emplace_back(name, length ? std::optional<std::wstring>(std::wstring(old, length)) : std::nullopt);
    SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  }
  PROCESS_INFORMATION started{};
  bool created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                host::widen(folder).c_str(), &startup, &started);
  for (auto at = before.rbegin(); at != before.rend(); ++at)
    SetEnvironmentVariableW(at->first.c_str(), at->second ? at->second->c_str() : nullptr);
  if (created) {
    CloseHandle(started.hThread);
    process_ = reinterpret_cast<intptr_t>(started.hProcess);
    id_ = started.dwProcessId;
    output_ = reinterpret_cast<intptr_t>(read);
  } else {
    CloseHandle(read);
  }
  CloseHandle(write);
}

Child::Child(Child&& other) noexcept : process_(other.process_), output_(other.output_), id_(other.id_) {
  other.process_ = other.output_ = -1;
}

Child::~Child() {
  std::string rest;
  if (process_ != -1) finish(rest);
}

bool Child::readsome(std::string& seen) {
  char buf[4096];
  DWORD got = 0;
  if (!ReadFile(handle(output_), buf, sizeof buf, &got, nullptr) || got == 0) return false;
  seen.append(buf, got);
  return true;
}

int Child::finish(std::string& seen) {
  while (readsome(seen)) {
  }
  CloseHandle(handle(output_));
  WaitForSingleObject(handle(process_), INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(handle(process_), &status);
  CloseHandle(handle(process_));
  process_ = output_ = -1;
  return static_cast<int>(status);
}

void Child::stop(int) {
  // Ctrl-C reaches every process of the console, as when the sysop presses
  // it; the tests themselves let it pass. (Ctrl-Break to the child's group
  // alone would spare them, but Wine doesn't deliver it.)
  SetConsoleCtrlHandler([](DWORD) -> BOOL { return TRUE; }, TRUE);
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
}

}  // namespace testutil
