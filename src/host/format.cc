#include "host/format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

char* putnumber(char* at, int64_t value, size_t width, char pad) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char digits[kNumberChars];
  char* first = digits + sizeof digits;
  // Negated as unsigned, so the most negative value has its digits too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  for (; magnitude >= 100; magnitude /= 100) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * (magnitude % 100), 2);
  }
  if (magnitude >= 10) {
    first -= 2;
    std::memcpy(first, kPairs + 2 * magnitude, 2);
  } else {
    *--first = static_cast<char>('0' + magnitude);
  }
  size_t count = static_cast<size_t>(digits + sizeof digits - first);
  size_t length = count + (value < 0 ? 1 : 0);
  size_t fill = width > length ? width - length : 0;
  if (pad != '0') at = std::fill_n(at, fill, ' ');
  if (value < 0) *at++ = '-';
  if (pad == '0') at = std::fill_n(at, fill, '0');
  return std::copy_n(first, count, at);
}

void appendnumber(std::string& out, int64_t value, size_t width, char pad) {
  size_t start = out.size();
  out.resize(start + std::max(width, kNumberChars));
  out.resize(static_cast<size_t>(putnumber(out.data() + start, value, width, pad) - out.data()));
}

std::string runs(std::initializer_list<std::pair<std::string_view, size_t>> pieces) {
  std::string out;
  for (const auto& [piece, times] : pieces)
    for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

}  // namespace host
