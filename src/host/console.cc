#include "host/console.h"

#include <iconv.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "host/format.h"

namespace host {

void Console::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  write(text);
}

void Console::status(std::string_view text) {
  std::string line(text);
  if (line.size() < 40) line.append(40 - line.size(), ' ');
  line += '\r';
  write(line);
}

void Console::detail(std::string_view path, std::string_view reason) {
  printf("  %.*s: %.*s\n", static_cast<int>(path.size()), path.data(), static_cast<int>(reason.size()),
         reason.data());
}

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

std::string convert(iconv_t converter, std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Control characters and ASCII pass unchanged; glibc's CP437 table maps
    // them the same way, but doing it here spares a call per character.
    if (c < 0x80 || converter == kNoConverter) {
      out += static_cast<char>(c);
      continue;
    }
    char in = static_cast<char>(c);
    char* inptr = &in;
    size_t inleft = 1;
    char buf[8];
    char* outptr = buf;
    size_t outleft = sizeof buf;
    if (iconv(converter, &inptr, &inleft, &outptr, &outleft) == static_cast<size_t>(-1))
      out += '?';
    else
      out.append(buf, static_cast<size_t>(outptr - buf));
  }
  return out;
}

}  // namespace

namespace {

// The UTF-8 form of every code page 437 byte from 0x80 on, from iconv once:
// whole pages and lists go through here, and a call per character would
// cost more than the rest of their making.
struct highhalf {
  std::string forms[128];
  highhalf() {
    iconv_t converter = iconv_open("UTF-8", "CP437");
    for (int byte = 0x80; byte <= 0xFF; ++byte)
      forms[byte - 0x80] = convert(converter, std::string(1, static_cast<char>(byte)));
    if (converter != kNoConverter) iconv_close(converter);
  }
};


const highhalf& highforms() {
  static const highhalf table;
  return table;
}

}  // namespace

std::string_view utf8form(unsigned char cp437) { return highforms().forms[cp437 - 0x80]; }

std::string cp437toutf8(std::string_view text) {
  std::string out;
  appendutf8(out, text);
  return out;
}

void appendutf8(std::string& out, std::string_view text) {
  const highhalf& table = highforms();
  size_t size = out.size() + text.size();
  for (unsigned char c : text) size += c >= 0x80 ? table.forms[c - 0x80].size() - 1 : 0;
  out.reserve(size);
  for (size_t at = 0; at < text.size();) {
    size_t plain = at;
    while (plain < text.size() && static_cast<unsigned char>(text[plain]) < 0x80) ++plain;
    out.append(text.data() + at, plain - at);
    if (plain == text.size()) break;
    out += table.forms[static_cast<unsigned char>(text[plain]) - 0x80];
    at = plain + 1;
  }
}

namespace {

// The length of the UTF-8 sequence at the start of `text`; 0 when it is
// not one.
size_t utf8length(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(0);
  size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
                  : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
  if (length == 0 || length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i)
    if ((byte(i) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

cp437result utf8tocp437(std::string_view text) {
  cp437result result;
  iconv_t converter = iconv_open("CP437", "UTF-8");
  if (converter == kNoConverter) {
    result.problem = "no converter from UTF-8 to code page 437 on this system";
    return result;
  }
  result.text.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = utf8length(text.substr(at));
    if (length == 0) {
      result.badat = at;
      result.problem = host::format("bytes that are not UTF-8 (0x%02X)",
                                    static_cast<unsigned>(static_cast<unsigned char>(text[at])));
      break;
    }
    if (length == 1) {
      result.text += text[at++];
      continue;
    }
    char* inptr = const_cast<char*>(text.data() + at);
    size_t inleft = length;
    char out[8];
    char* outptr = out;
    size_t outleft = sizeof out;
    if (iconv(converter, &inptr, &inleft, &outptr, &outleft) == static_cast<size_t>(-1)) {
      result.badat = at;
      result.problem = host::format("\"%.*s\", a character that code page 437 hasn't", static_cast<int>(length),
                                    text.data() + at);
      break;
    }
    result.text.append(out, static_cast<size_t>(outptr - out));
    at += length;
  }
  iconv_close(converter);
  return result;
}

TerminalConsole::TerminalConsole()
    : converter_(reinterpret_cast<void*>(iconv_open("UTF-8", "CP437"))) {}

TerminalConsole::~TerminalConsole() {
  std::fflush(stdout);
  if (static_cast<iconv_t>(converter_) != kNoConverter)
    iconv_close(static_cast<iconv_t>(converter_));
}

void TerminalConsole::write(std::string_view text) {
  std::string out = convert(static_cast<iconv_t>(converter_), text);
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

}  // namespace host
