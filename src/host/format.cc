#include "host/format.h"

#include <cstdio>

namespace host {

std::string vformat(const char* format, va_list args) {
  char small[512];
  va_list copy;
  va_copy(copy, args);
  int needed = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (needed < 0) return {};
  size_t length = static_cast<size_t>(needed);
  if (length < sizeof small) return std::string(small, length);
  std::string out(length + 1, '\0');
  std::vsnprintf(out.data(), out.size(), format, args);
  out.resize(length);
  return out;
}

std::string format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = vformat(format, args);
  va_end(args);
  return out;
}

void appendnumber(std::string& out, int64_t value, size_t width, char pad) {
  char digits[24];
  char* first = digits + sizeof digits;
  // Negated as unsigned, so the most negative value has its digits too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--first = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  size_t length = static_cast<size_t>(digits + sizeof digits - first) + (value < 0 ? 1 : 0);
  size_t fill = width > length ? width - length : 0;
  if (pad != '0') out.append(fill, ' ');
  if (value < 0) out += '-';
  if (pad == '0') out.append(fill, '0');
  out.append(first, static_cast<size_t>(digits + sizeof digits - first));
}

std::string runs(std::initializer_list<std::pair<std::string_view, size_t>> pieces) {
  std::string out;
  for (const auto& [piece, times] : pieces)
    for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

}  // namespace host
