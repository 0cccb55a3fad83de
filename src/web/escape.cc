#include "web/escape.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "host/console.h"
#include "host/controlbyte.h"
#include "host/format.h"

namespace web {

namespace {

// Sixteen bytes of text looked at as one: GCC and Clang compare them all at
// once on every processor they build for (make bench: the board of 120,000
// files with the web site, every page new).
using block = unsigned char __attribute__((vector_size(16)));
constexpr size_t kBlock = sizeof(block);

// The bytes of a block that may need a form of their own: control
// characters, 0x7F and what follows it, and the characters `Marked`.
template <char... Marked>
block candidates(block bytes) {
  block found = (bytes < 0x20) | (bytes >= 0x7F);
  ((found |= bytes == static_cast<unsigned char>(Marked)), ...);
  return found;
}

// The place of the first byte set in `found` (each 0 or 0xFF), or kBlock.
size_t firstset(block found) {
  uint64_t halves[2];
  std::memcpy(halves, &found, sizeof halves);
  auto zeros = [](uint64_t half) {
    return static_cast<size_t>(std::endian::native == std::endian::little ? std::countr_zero(half)
                                                                          : std::countl_zero(half));
  };
  if (halves[0]) return zeros(halves[0]) / 8;
  return halves[1] ? kBlock / 2 + zeros(halves[1]) / 8 : kBlock;
}

// What a byte becomes: itself, or the text of a reference or escape. Each
// is kept in room of kMostPerByte bytes, so that writing one copies that
// much whatever its length, with no call and no branch (make bench: the
// board of 120,000 files with the web site, every page new).
struct form {
  char bytes[kMostPerByte];
  size_t size;
};

struct forms {
  form of[256];

  forms() {
    for (int c = 0; c < 256; ++c) of[c] = {{static_cast<char>(c)}, 1};
  }
  void set(int c, std::string_view text) {
    std::memcpy(of[c].bytes, text.data(), text.size());
    of[c].size = text.size();
  }
  char* putbyte(char* at, unsigned char c) const {
    std::memcpy(at, of[c].bytes, kMostPerByte);
    return at + of[c].size;
  }
};

// Copies the `size` bytes at `from`, from `Half` to twice as many, to `at`
// when none of them has a form of its own, looked at as the first and the
// last `Half` of them, which may overlap; whether it did.
template <size_t Half, char... Marked>
bool putplain(char* at, const char* from, size_t size) {
  block bytes{};
  std::memcpy(&bytes, from, Half);
  std::memcpy(reinterpret_cast<char*>(&bytes) + Half, from + size - Half, Half);
  // Past the two halves the block is zeros, which are candidates.
  if (firstset(candidates<Marked...>(bytes)) < 2 * Half) return false;
  std::memcpy(at, from, Half);
  std::memcpy(at + size - Half, from + size - Half, Half);
  return true;
}

// Writes `text` at `at`, which has room for kMostPerByte bytes for each of
// its bytes, and returns the end. Most texts are long runs of bytes that
// are themselves: those go a block at a time, and only a candidate byte
// is looked up in `table`. What is left when less than a block, as most of
// a short text (a file's name, a line of 46 columns) is, goes at once if
// none of its bytes has a form of its own, and is otherwise looked up byte
// by byte (make bench: the board of 120,000 files with the web site, every
// page new). `Marked` must hold every byte from 0x20 to 0x7E that has a
// form.
template <char... Marked>
char* put(const forms& table, char* at, std::string_view text) {
  const char* from = text.data();
  const char* end = from + text.size();
  while (static_cast<size_t>(end - from) >= kBlock) {
    block bytes;
    std::memcpy(&bytes, from, kBlock);
    size_t kept = firstset(candidates<Marked...>(bytes));
    // The room for a block's bytes takes all sixteen, kept or not.
    std::memcpy(at, from, kBlock);
    at += kept;
    from += kept;
    if (kept < kBlock) at = table.putbyte(at, static_cast<unsigned char>(*from++));
  }
  size_t left = static_cast<size_t>(end - from);
  if (left >= 8 ? putplain<8, Marked...>(at, from, left) : left >= 4 && putplain<4, Marked...>(at, from, left))
    return at + left;
  while (from != end) at = table.putbyte(at, static_cast<unsigned char>(*from++));
  return at;
}

// Code page 437 from 0x80 on is written in UTF-8 by both kinds; UTF-8
// stays as it is.
forms withhighhalf(spelling from) {
  forms table;
  if (from == spelling::cp437)
    for (int c = 0x80; c < 0x100; ++c) table.set(c, host::utf8form(static_cast<unsigned char>(c)));
  return table;
}

forms htmlforms(spelling from) {
  forms table = withhighhalf(from);
  for (int c = 0; c < 0x80; ++c)
    if (host::iscontrol(static_cast<char>(c)) && c != '\t') table.set(c, "&#xFFFD;");
  table.set('&', "&amp;");
  table.set('<', "&lt;");
  table.set('>', "&gt;");
  table.set('"', "&quot;");
  table.set('\'', "&#39;");
  return table;
}

// Control characters and < > & as \u escapes.
forms jsonforms(spelling from) {
  forms table = withhighhalf(from);
  for (int c = 0; c < 0x80; ++c)
    if (host::iscontrol(static_cast<char>(c)) || c == '<' || c == '>' || c == '&')
      table.set(c, host::format("\\u%04x", c));
  table.set('\n', "\\n");
  table.set('\t', "\\t");
  table.set('"', "\\\"");
  table.set('\\', "\\\\");
  return table;
}

const forms& html(spelling from) {
  static const forms cp437 = htmlforms(spelling::cp437), utf8 = htmlforms(spelling::utf8);
  return from == spelling::cp437 ? cp437 : utf8;
}

const forms& json(spelling from) {
  static const forms cp437 = jsonforms(spelling::cp437), utf8 = jsonforms(spelling::utf8);
  return from == spelling::cp437 ? cp437 : utf8;
}

}  // namespace

spelling namespelling(std::string_view name) {
  return host::kNamesAreBytes && host::looksutf8(name) ? spelling::utf8 : spelling::cp437;
}

char* puthtml(char* at, std::string_view text, spelling from) {
  return put<'&', '<', '>', '"', '\''>(html(from), at, text);
}
char* putjson(char* at, std::string_view text, spelling from) {
  return put<'"', '\\', '<', '>', '&'>(json(from), at, text);
}

namespace {

std::string escaped(std::string_view text, spelling from, char* (*putter)(char*, std::string_view, spelling)) {
  std::string out(kMostPerByte * text.size(), '\0');
  out.resize(static_cast<size_t>(putter(out.data(), text, from) - out.data()));
  return out;
}

}  // namespace

std::string htmlescape(std::string_view text, spelling from) { return escaped(text, from, puthtml); }
std::string jsonescape(std::string_view text, spelling from) { return escaped(text, from, putjson); }

}  // namespace web
