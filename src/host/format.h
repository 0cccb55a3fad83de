// printf into a std::string, so widths and paddings are exactly those of the
// formats, and the same for numbers without parsing a format, for the lines
// written for every file.
#ifndef VELKARO_HOST_FORMAT_H_
#define VELKARO_HOST_FORMAT_H_

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <string_view>

namespace host {

std::string format(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
std::string vformat(const char* format, va_list args);

// The form of a message for `count`: `one` for 1, `other` for every other
// count. Both are whole format strings, each translated on its own
// (host::tr): the languages of the catalogs, English and German, tell one
// from other alike.
inline const char* plural(long long count, const char* one, const char* other)
    __attribute__((format_arg(2))) __attribute__((format_arg(3)));
inline const char* plural(long long count, const char* one, const char* other) {
  return count == 1 ? one : other;
}

// `path` as one word of a shell command the sysop can paste: as it is when
// it holds only characters no shell reads, else in single quotes.
std::string shellword(const std::string& path);

// Writes `value` at `at` as "%<width>lld" writes it, or as "%0<width>lld"
// when `pad` is '0', and returns the end; there must be room for `width`
// characters and for kNumberChars.
inline constexpr size_t kNumberChars = 20;
inline char* putnumber(char* at, int64_t value, size_t width = 0, char pad = ' ') {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  static constexpr uint64_t kPowers[] = {1u, 10u, 100u, 1000u, 10000u, 100000u, 1000000u,
                                         10000000u, 100000000u, 1000000000u, 10000000000u,
                                         100000000000u, 1000000000000u, 10000000000000u,
                                         100000000000000u, 1000000000000000u, 10000000000000000u,
                                         100000000000000000u, 1000000000000000000u,
                                         10000000000000000000u};
  // Negated as unsigned, so the most negative value has its digits too.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The digits counted from the number's bits: 1233 / 4096 is about log10(2).
  size_t guess = static_cast<size_t>(std::bit_width(magnitude | 1)) * 1233 >> 12;
  size_t count = guess + ((magnitude | 1) >= kPowers[guess] ? 1 : 0);
  size_t length = count + (value < 0 ? 1 : 0);
  size_t fill = width > length ? width - length : 0;
  if (pad != '0') at = std::fill_n(at, fill, ' ');
  if (value < 0) *at++ = '-';
  if (pad == '0') at = std::fill_n(at, fill, '0');
  char* end = at + count;
  for (; magnitude >= 100; magnitude /= 100) {
    end -= 2;
    std::memcpy(end, kPairs + 2 * (magnitude % 100), 2);
  }
  if (magnitude >= 10)
    std::memcpy(end - 2, kPairs + 2 * magnitude, 2);
  else
    end[-1] = static_cast<char>('0' + magnitude);
  return at + count;
}
void appendnumber(std::string& out, int64_t value, size_t width = 0, char pad = ' ');

// Pieces each repeated a number of times, one after the other: the rules of
// the boxes, such as {{"\xDA", 1}, {"\xC4", 76}, {"\xBF\n", 1}}.
// A sum of file sizes, which a board can take past 64 bits: a file may be
// as large as 2^63 - 1 bytes, an area holds 2000 of them. 128 bits hold
// more than any board has files.
class bytetotal {
 public:
  void add(int64_t size) { sum_ += static_cast<uint64_t>(size < 0 ? 0 : size); }
  void add(const bytetotal& other) { sum_ += other.sum_; }
  // In decimal digits.
  std::string text() const;
  // The sum, or the largest int64_t where it is larger.
  int64_t capped() const { return sum_ > static_cast<wide>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(sum_); }
  bool operator==(const bytetotal&) const = default;

 private:
  __extension__ typedef unsigned __int128 wide;
  wide sum_ = 0;
};

std::string runs(std::initializer_list<std::pair<std::string_view, size_t>> pieces);

}  // namespace host

#endif  // VELKARO_HOST_FORMAT_H_
