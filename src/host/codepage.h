// The system's converter between code page 437 and UTF-8, one character at
// a time: iconv on POSIX, the code page functions on Windows.
#ifndef VELKARO_HOST_CODEPAGE_H_
#define VELKARO_HOST_CODEPAGE_H_

#include <optional>
#include <string>
#include <string_view>

namespace host {

class Cp437Codec {
 public:
  Cp437Codec();
  ~Cp437Codec();
  // It owns its converters, which a copy would close a second time.
  Cp437Codec(const Cp437Codec&) = delete;
  Cp437Codec& operator=(const Cp437Codec&) = delete;

  // The UTF-8 form of a byte from 0x80 on; nullopt when the system has no
  // converter, "?" when it can't convert the byte.
  std::optional<std::string> toutf8(unsigned char byte);
  // Whether the system converts UTF-8 to code page 437 at all.
  bool canfromutf8() const;
  // The code page 437 byte of one UTF-8 character of two to four bytes;
  // nullopt when code page 437 hasn't it.
  std::optional<char> fromutf8(std::string_view character);

 private:
  void* toutf8_;
  void* fromutf8_;
};

}  // namespace host

#endif  // VELKARO_HOST_CODEPAGE_H_
