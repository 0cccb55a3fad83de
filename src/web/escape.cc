#include "web/escape.h"

#include "host/console.h"
#include "host/format.h"

namespace web {

namespace {

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

// What every byte becomes: empty for a byte that stays as it is. Made once
// per kind of escape; a lookup per character is all the escaping costs.
struct forms {
  std::string of[256];

  // Appends `text`, the runs of bytes that stay going in at once.
  void append(std::string& out, std::string_view text) const {
    size_t run = 0;
    for (size_t at = 0; at < text.size(); ++at) {
      const std::string& form = of[static_cast<unsigned char>(text[at])];
      if (form.empty()) continue;
      out.append(text.data() + run, at - run);
      out += form;
      run = at + 1;
    }
    out.append(text.data() + run, text.size() - run);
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
