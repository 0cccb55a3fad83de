// What the Windows parts of the host layer share: names in UTF-16 for the
// wide API, the system's reasons for a failure, and the code page of the
// program's texts. Only for the Windows build.
#ifndef VELKARO_HOST_WINAPI_H_
#define VELKARO_HOST_WINAPI_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "host/fs.h"

namespace host {

inline constexpr UINT kCp437 = 437;

// A code page 437 text in UTF-16; every byte has a character there.
std::wstring widen(std::string_view cp437);
// A UTF-16 text in code page 437; a character that code page 437 hasn't
// becomes `missing` and sets `lost`, when given.
std::string narrow(std::wstring_view wide, char missing, bool* lost = nullptr);

// The system's reason for the error `code`, in code page 437.
std::string winreason(DWORD code);
Status fromwin32(DWORD code);

}  // namespace host

#endif  // VELKARO_HOST_WINAPI_H_
