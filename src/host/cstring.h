// Text from fixed-size fields and line buffers of the board's DOS programs
// ends at its first NUL, as a C string does, whatever bytes follow.
#ifndef VELKARO_HOST_CSTRING_H_
#define VELKARO_HOST_CSTRING_H_

#include <string_view>

namespace host {

// The C string that `bytes` hold: everything before the first NUL.
inline std::string_view cstring(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace host

#endif  // VELKARO_HOST_CSTRING_H_
