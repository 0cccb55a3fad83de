/*
 * Converts text between code page 437 and UTF-16, and turns Win32 error codes into a Status.
 * fromwin32 takes its text from winreason, which passes the system's UTF-16 message through
 * narrow.
 */
#include "host/winapi.h"

#include <algorithm>

namespace host {

std::wstring widen(std::string_view cp437) {
  // Each byte becomes one UTF-16 unit, so the input's size is room enough; a failed conversion
  // returns 0 and gives an empty string.
  std::wstring wide(cp437.size(), L'\0');
  if (cp437.empty()) return wide;
  int length = MultiByteToWideChar(kCp437, 0, cp437.data(), static_cast<int>(cp437.size()), wide.data(),
                                   static_cast<int>(wide.size()));
  wide.resize(static_cast<size_t>(std::max(length, 0)));
  return wide;
}

std::string narrow(std::wstring_view wide, char missing, bool* lost) {
  std::string out;
  out.reserve(wide.size());
  bool spelled = true;
  for (size_t at = 0; at < wide.size();) {
    // A character beyond the first plane takes two units, and code page 437
    // has none of those.
    bool pair = IS_HIGH_SURROGATE(wide[at]) && at + 1 < wide.size() && IS_LOW_SURROGATE(wide[at + 1]);
    // Taken as a whole, so that such a character becomes one `missing` rather than two. A
    // surrogate without its partner goes on to the conversion below.
    if (pair) {
      out += missing;
      spelled = false;
      at += 2;
      continue;
    }
    char byte = 0;
    BOOL useddefault = FALSE;
    // Without WC_NO_BEST_FIT_CHARS Windows would put in a similar character without setting
    // useddefault, and the loss would go unnoticed.
    int length = WideCharToMultiByte(kCp437, WC_NO_BEST_FIT_CHARS, &wide[at], 1, &byte, 1, nullptr, &useddefault);
    bool has = length == 1 && !useddefault;
    out += has ? byte : missing;
    spelled = spelled && has;
    ++at;
  }
  if (lost) *lost = !spelled;
  return out;
}

std::string winreason(DWORD code) {
  wchar_t* text = nullptr;
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  // With ALLOCATE_BUFFER the function stores a pointer to memory of its own, hence the cast and
  // the LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no arguments are passed.
  DWORD length = FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = length > 0 ? narrow(std::wstring_view(text, length), '?') : std::string();
  if (text) LocalFree(text);
  // System messages end in a period and a line end: "Access is denied.\r\n" becomes "Access is
  // denied".
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' ||
                             reason.back() == '.'))
    reason.pop_back();
  return reason.empty() ? "Windows error " + std::to_string(code) : reason;
}

Status fromwin32(DWORD code) { return Status::failure(winreason(code), static_cast<int>(code)); }

}  // namespace host
