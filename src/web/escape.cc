#include "web/escape.h"

#include "host/console.h"
#include "host/format.h"

namespace web {

namespace {

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Appends `text`, every character that `escaped` gives a form of replaced
// by that form; the runs between them go in at once.
template <typename Escape>
void appendescaped(std::string& out, std::string_view text, Escape escaped) {
  size_t run = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    std::string_view form = escaped(static_cast<unsigned char>(text[at]));
    if (form.empty()) continue;
    out.append(text.data() + run, at - run);
    out.append(form);
    run = at + 1;
  }
  out.append(text.data() + run, text.size() - run);
}

std::string_view htmlform(unsigned char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    case '\t': return {};
    default: return c >= 0x80 ? host::utf8form(c) : iscontrol(c) ? "&#xFFFD;" : std::string_view();
  }
}

// \u escapes of the control characters and of < > &, made once.
struct jsoncodes {
  std::string codes[0x80];
  jsoncodes() {
    for (int c = 0; c < 0x80; ++c)
      if (iscontrol(static_cast<unsigned char>(c)) || c == '<' || c == '>' || c == '&')
        codes[c] = host::format("\\u%04x", c);
    codes[static_cast<int>('\n')] = "\\n";
    codes[static_cast<int>('\t')] = "\\t";
    codes[static_cast<int>('"')] = "\\\"";
    codes[static_cast<int>('\\')] = "\\\\";
  }
};

}  // namespace

void appendhtml(std::string& out, std::string_view cp437) { appendescaped(out, cp437, htmlform); }

void appendjson(std::string& out, std::string_view cp437) {
  static const jsoncodes table;
  appendescaped(out, cp437, [](unsigned char c) {
    return c < 0x80 ? std::string_view(table.codes[c]) : host::utf8form(c);
  });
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
