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

void appendnumber(std::string& out, int64_t value, size_t width, char pad) {
  // Numbers of common widths go through the stack, without a fill of the
  // string's room first. No make bench case shows it on its own: a run
  // writes a few such numbers for each area.
  char digits[2 * kNumberChars];
  if (width <= kNumberChars) {
    out.append(digits, static_cast<size_t>(putnumber(digits, value, width, pad) - digits));
    return;
  }
  size_t start = out.size();
  out.resize(start + std::max(width, kNumberChars));
  out.resize(static_cast<size_t>(putnumber(out.data() + start, value, width, pad) - out.data()));
}

std::string runs(std::initializer_list<std::pair<std::string_view, size_t>> pieces) {
  // Every area's box is drawn with these: made in one piece of memory, a
  // run of one character at once (make bench: the 20,000 areas of 5 files).
  size_t size = 0;
  for (const auto& [piece, times] : pieces) size += piece.size() * times;
  std::string out;
  out.reserve(size);
  for (const auto& [piece, times] : pieces) {
    if (piece.size() == 1) {
      out.append(times, piece[0]);
      continue;
    }
    for (size_t i = 0; i < times; ++i) out.append(piece);
  }
  return out;
}

std::string bytetotal::text() const {
  char digits[40];
  char* at = digits + sizeof digits;
  wide left = sum_;
  do {
    *--at = static_cast<char>('0' + static_cast<int>(left % 10));
    left /= 10;
  } while (left != 0);
  return std::string(at, digits + sizeof digits);
}

std::string shellword(const std::string& path) {
  if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+") ==
      std::string::npos)
    return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace host
