#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "host/codepage.h"
#include "host/console.h"
#include "host/winapi.h"

#include <shellapi.h>

namespace host {

const bool kNamesAreBytes = false;

// Windows converts with the code page tables it always has: nothing to
// open or close.
Cp437Codec::Cp437Codec() : toutf8_(nullptr), fromutf8_(nullptr) {}

Cp437Codec::~Cp437Codec() = default;

std::optional<std::string> Cp437Codec::toutf8(unsigned char byte) {
  std::wstring wide = widen(std::string(1, static_cast<char>(byte)));
  char out[8];
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out, sizeof out,
                                   nullptr, nullptr);
  if (wide.size() != 1 || length <= 0) return "?";
  return std::string(out, static_cast<size_t>(length));
}

bool Cp437Codec::canfromutf8() const { return true; }

std::optional<char> Cp437Codec::fromutf8(std::string_view character) {
  wchar_t wide[4];
  int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, character.data(),
                                   static_cast<int>(character.size()), wide, 4);
  if (length != 1) return std::nullopt;
  std::string byte = narrow(std::wstring_view(wide, 1), '\0');
  // The one character that is 0 is ASCII and never comes here.
  if (byte[0] == '\0') return std::nullopt;
  return byte[0];
}

TerminalConsole::TerminalConsole() {
  DWORD mode = 0;
  windowsconsole_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
  terminal_ = windowsconsole_;
  // The line ends as the program writes them, not doubled to CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
}

TerminalConsole::~TerminalConsole() { std::fflush(stdout); }

void TerminalConsole::write(std::string_view text) {
  if (windowsconsole_) {
    std::wstring wide = widen(text);
    DWORD written = 0;
    WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), wide.data(), static_cast<DWORD>(wide.size()), &written,
                  nullptr);
    return;
  }
  // Redirected to a file or a pipe: the program's own bytes, as a board's
  // batch file logs them on DOS.
  std::fwrite(text.data(), 1, text.size(), stdout);
  if (text.find('\n') != std::string_view::npos) std::fflush(stdout);
}

CivilDate SystemClock::todayutc() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_s(&parts, &now);
  return {parts.tm_year, parts.tm_mon, parts.tm_mday};
}

Utf8Output::Utf8Output() : previous_(GetConsoleOutputCP()) { SetConsoleOutputCP(CP_UTF8); }

Utf8Output::~Utf8Output() {
  std::fflush(stdout);
  std::fflush(stderr);
  if (previous_ != 0) SetConsoleOutputCP(previous_);
}

// The Windows heap is left as the system sets it up.
void keepfreedmemory() {}

std::vector<std::string> arguments(int, char**) {
  // The arguments as typed, in UTF-16, rather than in the ANSI code page
  // that argv has.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(narrow(wide[i], '?'));
  if (wide) LocalFree(wide);
  return args;
}

}  // namespace host
