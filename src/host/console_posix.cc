#include <iconv.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "host/codepage.h"
#include "host/console.h"

namespace host {

const bool kNamesAreBytes = true;

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// One character through `converter`; nullopt when it can't be converted.
std::optional<std::string> convert(void* converter, std::string_view character) {
  char* inptr = const_cast<char*>(character.data());
  size_t inleft = character.size();
  char out[8];
  char* outptr = out;
  size_t outleft = sizeof out;
  if (iconv(static_cast<iconv_t>(converter), &inptr, &inleft, &outptr, &outleft) == static_cast<size_t>(-1))
    return std::nullopt;
  return std::string(out, static_cast<size_t>(outptr - out));
}

}  // namespace

Cp437Codec::Cp437Codec()
    : toutf8_(reinterpret_cast<void*>(iconv_open("UTF-8", "CP437"))),
      fromutf8_(reinterpret_cast<void*>(iconv_open("CP437", "UTF-8"))) {}

Cp437Codec::~Cp437Codec() {
  for (void* converter : {toutf8_, fromutf8_})
    if (static_cast<iconv_t>(converter) != kNoConverter) iconv_close(static_cast<iconv_t>(converter));
}

std::optional<std::string> Cp437Codec::toutf8(unsigned char byte) {
  if (static_cast<iconv_t>(toutf8_) == kNoConverter) return std::nullopt;
  char in = static_cast<char>(byte);
  std::optional<std::string> form = convert(toutf8_, std::string_view(&in, 1));
  return form ? *form : "?";
}

bool Cp437Codec::canfromutf8() const { return static_cast<iconv_t>(fromutf8_) != kNoConverter; }

std::optional<char> Cp437Codec::fromutf8(std::string_view character) {
  std::optional<std::string> byte = convert(fromutf8_, character);
  if (!byte || byte->size() != 1) return std::nullopt;
  return (*byte)[0];
}

TerminalConsole::TerminalConsole() : terminal_(isatty(STDOUT_FILENO) == 1) {}

TerminalConsole::~TerminalConsole() { std::fflush(stdout); }

void TerminalConsole::write(std::string_view text) {
  std::string out = cp437toutf8(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Whole lines are shown at once also in a log or a pipe: a run that waits
  // for another says so before it waits, and a stop signal ends the process
  // without flushing. The progress numbers between them need not be.
  if (text.find('\n') != std::string_view::npos) std::fflush(stdout);
}

CivilDate SystemClock::todayutc() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  return {parts.tm_year, parts.tm_mon, parts.tm_mday};
}

// Terminals here take UTF-8 as it is.
Utf8Output::Utf8Output() = default;
Utf8Output::~Utf8Output() = default;

void keepfreedmemory() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

std::vector<std::string> arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace host
