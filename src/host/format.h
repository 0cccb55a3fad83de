// printf into a std::string, so widths and paddings are exactly those of the
// formats, and the same for numbers without parsing a format, for the lines
// written for every file.
#ifndef VELKARO_HOST_FORMAT_H_
#define VELKARO_HOST_FORMAT_H_

#include <cstdarg>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <string_view>

namespace host {

std::string format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string vformat(const char* format, va_list args);

// Writes `value` at `at` as "%<width>lld" writes it, or as "%0<width>lld"
// when `pad` is '0', and returns the end; there must be room for `width`
// characters and for kNumberChars.
inline constexpr size_t kNumberChars = 20;
char* putnumber(char* at, int64_t value, size_t width = 0, char pad = ' ');
void appendnumber(std::string& out, int64_t value, size_t width = 0, char pad = ' ');

// Pieces each repeated a number of times, one after the other: the rules of
// the boxes, such as {{"\xDA", 1}, {"\xC4", 76}, {"\xBF\n", 1}}.
std::string runs(std::initializer_list<std::pair<std::string_view, size_t>> pieces);

}  // namespace host

#endif  // VELKARO_HOST_FORMAT_H_
