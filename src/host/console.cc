#include "host/console.h"

#include <cstdarg>

#include "host/codepage.h"
#include "host/controlbyte.h"
#include "host/format.h"

namespace host {

void Console::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  write(text);
}

void Console::warn(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string text = vformat(fmt, args);
  va_end(args);
  ++warnings_;
  write(text);
}

// The CR without a line feed lets the next output overwrite this line, and padding to 40 columns
// covers what a longer status of up to that width left behind.
void Console::status(std::string_view text) {
  if (!terminal()) return;
  std::string line(text);
  if (line.size() < 40) line.append(40 - line.size(), ' ');
  line += '\r';
  write(line);
}

void Console::detail(std::string_view path, std::string_view reason) {
  printf("  %s: %s\n", printable(path).c_str(), printable(reason).c_str());
}

namespace {

// The UTF-8 form of every code page 437 byte from 0x80 on, from the
// system's converter once: whole pages and lists go through here, and a
// call per character would cost more than the rest of their making (make
// bench: the board of 120,000 files with the web site).
struct highhalf {
  std::string forms[128];
  highhalf() {
    Cp437Codec codec;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      std::optional<std::string> form = codec.toutf8(static_cast<unsigned char>(byte));
      // Without a converter the byte stands for itself, and the text passes through unchanged.
      forms[byte - 0x80] = form ? *form : std::string(1, static_cast<char>(byte));
    }
  }
};


const highhalf& highforms() {
  // Built at the first call and kept until the program ends, so views into it stay valid.
  static const highhalf table;
  return table;
}

}  // namespace

// Takes bytes from 0x80 on only: 0x41 would give the index -63.
std::string_view utf8form(unsigned char cp437) { return highforms().forms[cp437 - 0x80]; }

std::string cp437toutf8(std::string_view text) {
  std::string out;
  appendutf8(out, text);
  return out;
}

void appendutf8(std::string& out, std::string_view text) {
  const highhalf& table = highforms();
  size_t size = out.size() + text.size();
  // A high byte is already counted once in text.size(), so a form of three bytes adds 2. `text`
  // must not be a view into `out`, whose buffer the reserve may move.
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
  // The second byte rules out the overlong forms of three and four bytes,
  // the surrogates and what lies past U+10FFFF.
  unsigned char second = byte(1 % length);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second >= 0x90))
    return 0;
  return length;
}

}  // namespace

bool looksutf8(std::string_view text) {
  bool multibyte = false;
  for (size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    size_t length = utf8length(text.substr(at));
    if (length == 0) return false;
    multibyte = true;
    at += length;
  }
  // Plain ASCII gives false, since it reads the same in both encodings.
  return multibyte;
}

cp437result utf8tocp437(std::string_view text) {
  cp437result result;
  Cp437Codec codec;
  if (!codec.canfromutf8()) {
    result.problem = "no converter from UTF-8 to code page 437 on this system";
    return result;
  }
  result.text.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t length = utf8length(text.substr(at));
    if (length == 0) {
      // The text converted so far stays in the result, and `badat` is the offset in the input.
      result.badat = at;
      result.problem = host::format("bytes that are not UTF-8 (0x%02X)",
                                    static_cast<unsigned>(static_cast<unsigned char>(text[at])));
      break;
    }
    if (length == 1) {
      result.text += text[at++];
      continue;
    }
    std::optional<char> byte = codec.fromutf8(text.substr(at, length));
    if (!byte) {
      result.badat = at;
      result.problem = host::format("\"%.*s\", a character that code page 437 hasn't", static_cast<int>(length),
                                    text.data() + at);
      break;
    }
    result.text += *byte;
    at += length;
  }
  return result;
}

// Control characters come out as four visible ones, such as \x0A for a line feed.
std::string printable(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (iscontrol(c))
      shown += format("\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    else
      shown += c;
  }
  return shown;
}

}  // namespace host
