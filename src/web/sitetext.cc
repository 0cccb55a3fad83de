/*
 * Formats the short texts that pages share. putdate writes through the caller's pointer with no
 * check of the room and no terminating null, so the caller provides kDateRoom bytes and goes on
 * from the returned end.
 */
#include "web/sitetext.h"

#include <string_view>

#include "web/escape.h"

namespace web {

char* putdate(char* at, const sitedate& date) {
  at = host::putnumber(at, date.year, 4, '0');
  *at++ = '-';
  at = host::putnumber(at, date.month, 2, '0');
  *at++ = '-';
  return host::putnumber(at, date.day, 2, '0');
}

std::string isodate(const sitedate& date) {
  char text[kDateRoom];
  return std::string(text, putdate(text, date));
}

std::string number(int64_t value) {
  std::string out;
  host::appendnumber(out, value);
  return out;
}

std::string number(const host::bytetotal& value) { return value.text(); }

bool named(const std::string& name) { return name.find_first_not_of(' ') != std::string::npos; }

std::string areatitle(int number, const std::string& name) {
  std::string title = host::format("Area %d", number);
  return named(name) ? title + ": " + htmlescape(name) : title;
}

size_t rowroom(const sitefile& file) {
  // Must stay an upper bound: a column or text added to a row has to be counted here. Two lines of
  // 20 bytes add 2 * (8 + 20 * kMostPerByte).
  size_t room = 256 + kSizeRoom + host::kNumberChars + kDateRoom + kMostPerByte * (file.name.size() + file.url.size());
  for (std::string_view line : file.description) room += 8 + kMostPerByte * line.size();
  return room;
}

}  // namespace web
