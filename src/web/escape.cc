#include "web/escape.h"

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

  // Appends `text`, the runs of bytes that stay going in at once.
  void append(std::string& out, std::string_view text) const {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = at + text.size();
    const unsigned char* run = at;
    for (;;) {
      // Most texts are long runs that stay: four bytes looked up at a time.
      while (end - at >= 4 && (stays[at[0]] & stays[at[1]] & stays[at[2]] & stays[at[3]])) at += 4;
      while (at != end && stays[*at]) ++at;
      out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(at - run));
      if (at == end) return;
      out += of[*at];
      run = ++at;
    }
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

}  // namespace

void appendhtml(std::string& out, std::string_view cp437) {
  static const forms table = htmlforms();
  table.append(out, cp437);
}

void appendjson(std::string& out, std::string_view cp437) {
  static const forms table = jsonforms();
  table.append(out, cp437);
}

std::string htmlescape(std::string_view cp437) {
  std::string out;
  appendhtml(out, cp437);
  return out;
}

std::string jsonescape(std::string_view cp437) {
  std::string out;
  appendjson(out, cp437);
  return out;
}

}  // namespace web
