#include "web/escape.h"

#include <cstring>

#include "host/console.h"
#include "host/format.h"

namespace web {

namespace {

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

// What every byte becomes, and whether it stays as it is. Made once per
// kind of escape; a lookup per character is all the escaping costs.
struct forms {
  std::string of[256];
  bool stays[256] = {};

  // Writes `text` at `at`, which has room for kMostPerByte bytes for each
  // of its bytes, the runs of bytes that stay going in at once; returns the
  // end.
  char* put(char* at, std::string_view text) const {
    const unsigned char* from = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = from + text.size();
    const unsigned char* run = from;
    for (;;) {
      // Most texts are long runs that stay: four bytes looked up at a time.
      while (end - from >= 4 && (stays[from[0]] & stays[from[1]] & stays[from[2]] & stays[from[3]])) from += 4;
      while (from != end && stays[*from]) ++from;
      std::memcpy(at, run, static_cast<size_t>(from - run));
      at += from - run;
      if (from == end) return at;
      const std::string& form = of[*from];
      std::memcpy(at, form.data(), form.size());
      at += form.size();
      run = ++from;
    }
  }

  void append(std::string& out, std::string_view text) const {
    size_t start = out.size();
    out.resize(start + kMostPerByte * text.size());
    out.resize(static_cast<size_t>(put(out.data() + start, text) - out.data()));
  }

  // Every byte without a form of its own stays.
  void settle() {
    for (int c = 0; c < 256; ++c) stays[c] = of[c].empty();
  }
};

// Code page 437 from 0x80 on is written in UTF-8 by both kinds.
forms withhighhalf() {
  forms table;
  for (int c = 0x80; c < 0x100; ++c) table.of[c] = host::utf8form(static_cast<unsigned char>(c));
  return table;
}

forms htmlforms() {
  forms table = withhighhalf();
  for (int c = 0; c < 0x80; ++c)
    if (iscontrol(static_cast<unsigned char>(c)) && c != '\t') table.of[c] = "&#xFFFD;";
  table.of[static_cast<int>('&')] = "&amp;";
  table.of[static_cast<int>('<')] = "&lt;";
  table.of[static_cast<int>('>')] = "&gt;";
  table.of[static_cast<int>('"')] = "&quot;";
  table.of[static_cast<int>('\'')] = "&#39;";
  table.settle();
  return table;
}

// Control characters and < > & as \u escapes.
forms jsonforms() {
  forms table = withhighhalf();
  for (int c = 0; c < 0x80; ++c)
    if (iscontrol(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '&')
      table.of[c] = host::format("\\u%04x", c);
  table.of[static_cast<int>('\n')] = "\\n";
  table.of[static_cast<int>('\t')] = "\\t";
  table.of[static_cast<int>('"')] = "\\\"";
  table.of[static_cast<int>('\\')] = "\\\\";
  table.settle();
  return table;
}

const forms& html() {
  static const forms table = htmlforms();
  return table;
}

const forms& json() {
  static const forms table = jsonforms();
  return table;
}

}  // namespace

char* puthtml(char* at, std::string_view cp437) { return html().put(at, cp437); }
char* putjson(char* at, std::string_view cp437) { return json().put(at, cp437); }

std::string htmlescape(std::string_view cp437) {
  std::string out;
  html().append(out, cp437);
  return out;
}

std::string jsonescape(std::string_view cp437) {
  std::string out;
  json().append(out, cp437);
  return out;
}

}  // namespace web
