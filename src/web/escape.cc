#include "web/escape.h"

#include "host/format.h"

namespace web {

namespace {

bool iscontrol(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string htmlescape(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  for (unsigned char c : cp437) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '\t': out += '\t'; break;
      default:
        if (iscontrol(c))
          out += "&#xFFFD;";
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

std::string jsonescape(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  for (unsigned char c : cp437) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (iscontrol(c) || c == '<' || c == '>' || c == '&')
          out += host::format("\\u%04x", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace web
