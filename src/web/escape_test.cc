#include "web/escape.h"

#include <gtest/gtest.h>

#include <string>

#include "host/console.h"

namespace web {
namespace {

// Board text in code page 437 and what a page or files.json holds for it,
// in UTF-8.
struct Hostile {
  std::string text;
  const char* html;
  const char* json;
};

const Hostile kHostile[] = {
    {"<script>document.title='x'</script>", "&lt;script&gt;document.title=&#39;x&#39;&lt;/script&gt;",
     R"(\u003cscript\u003edocument.title='x'\u003c/script\u003e)"},
    {"<img src=x onerror=\"alert(1)\">", "&lt;img src=x onerror=&quot;alert(1)&quot;&gt;",
     R"(\u003cimg src=x onerror=\"alert(1)\"\u003e)"},
    {"\"><a href=javascript:alert(1)>go", "&quot;&gt;&lt;a href=javascript:alert(1)&gt;go",
     R"(\"\u003e\u003ca href=javascript:alert(1)\u003ego)"},
    {"&lt;b&gt; &amp; &#60;", "&amp;lt;b&amp;gt; &amp;amp; &amp;#60;",
     R"(\u0026lt;b\u0026gt; \u0026amp; \u0026#60;)"},
    {"<!-- ]]> \\u003c", "&lt;!-- ]]&gt; \\u003c", R"(\u003c!-- ]]\u003e \\u003c)"},
    {"C:\\DOS\\", "C:\\DOS\\", R"(C:\\DOS\\)"},
    {"\xC9\xCD\xBB \xBA\xB0\xB1\xB2\xBA \x84\x94\x81\x8E\x99\x9A\xE1 \x82\xA4 \xFB",
     "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x95\x91\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x95\x91"
     " \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xC3\xA9\xC3\xB1 \xE2\x88\x9A",
     "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 \xE2\x95\x91\xE2\x96\x91\xE2\x96\x92\xE2\x96\x93\xE2\x95\x91"
     " \xC3\xA4\xC3\xB6\xC3\xBC\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F \xC3\xA9\xC3\xB1 \xE2\x88\x9A"},
    // What looks like UTF-8 is code page 437 all the same.
    {"\xC3\xA4", "\xE2\x94\x9C\xC3\xB1", "\xE2\x94\x9C\xC3\xB1"},
    {std::string("a\0b\x1B[2Jc\x7F", 9), "a&#xFFFD;b&#xFFFD;[2Jc&#xFFFD;", R"(a\u0000b\u001b[2Jc\u007f)"},
    {"tab\there\nline", "tab\there&#xFFFD;line", R"(tab\there\nline)"},
    {"", "", ""},
};

TEST(Escape, HostileTextsStayText) {
  for (const Hostile& h : kHostile) {
    EXPECT_EQ(htmlescape(h.text), h.html) << h.text;
    EXPECT_EQ(jsonescape(h.text), h.json) << h.text;
  }
}

TEST(Escape, GivesCodePage437AsUtf8AndAddsOnlyAscii) {
  std::string every;
  for (int c = 0; c < 256; ++c) every += static_cast<char>(c);
  for (const std::string& out : {htmlescape(every), jsonescape(every)}) {
    std::string high;
    for (char c : out)
      if (static_cast<unsigned char>(c) >= 0x80) high += c;
    EXPECT_EQ(high, host::cp437toutf8(every.substr(0x80))) << "bytes from 0x80 in UTF-8, nothing else above ASCII";
    for (char c : out)
      EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\t') << "control byte " << int(c);
  }
}

// Texts are looked at sixteen bytes at a time: whatever the place of a byte
// with a form, before, across or after such a block's end, a text escapes
// as its bytes one by one do.
TEST(Escape, ATextEscapesAsItsBytesOneByOne) {
  for (const char* marked : {"<", "'", "\\", "\t", "\x01", "\x7F", "\xC9", "&\"", "\xDB\xDB"}) {
    for (size_t length = 1; length <= 40; ++length) {
      for (size_t at = 0; at < length; ++at) {
        std::string text(length, 'x');
        text.replace(at, std::string(marked).size(), marked);
        text.resize(length);
        for (auto escape : {&htmlescape, &jsonescape}) {
          std::string bytewise;
          for (char c : text) bytewise += escape(std::string(1, c), spelling::cp437);
          EXPECT_EQ(escape(text, spelling::cp437), bytewise) << length << " " << at;
        }
      }
    }
  }
}

// The rows of a site are written into room made for kMostPerByte bytes a
// byte: no byte may take more.
TEST(Escape, NoByteTakesMoreThanTheRoomMadeForIt) {
  for (int c = 0; c < 256; ++c) {
    std::string one(1, static_cast<char>(c));
    for (auto [put, escape] : {std::pair{&puthtml, &htmlescape}, std::pair{&putjson, &jsonescape}}) {
      char room[kMostPerByte + 1];
      room[kMostPerByte] = 'x';
      char* end = put(room, one, spelling::cp437);
      EXPECT_LE(end - room, static_cast<long>(kMostPerByte)) << c;
      EXPECT_EQ(std::string(room, end), escape(one, spelling::cp437)) << c;
      EXPECT_EQ(room[kMostPerByte], 'x') << c;
    }
  }
}

// A file's name that the host holds as UTF-8 is shown as it is, escaped
// all the same; anything else that isn't ASCII is code page 437.
TEST(Escape, NamesThatAreUtf8StayUtf8) {
  struct Case {
    const char* name;
    spelling spelt;
  };
  const Case cases[] = {
      {"M\xC3\x9CSLI.ZIP", spelling::utf8},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80.ZIP", spelling::utf8},
      {"PLAIN.ZIP", spelling::cp437},
      {"M\x9ASLI.ZIP", spelling::cp437},
      {"\xC3", spelling::cp437},                   // cut short
      {"\xC0\xAF", spelling::cp437},               // overlong
      {"\xE0\x80\xAF", spelling::cp437},          // overlong
      {"\xF0\x80\x80\xAF", spelling::cp437},      // overlong
      {"\xED\xA0\x80", spelling::cp437},          // a surrogate
      {"\xF4\x90\x80\x80", spelling::cp437},      // past U+10FFFF
      {"\xC3\xA4\x84", spelling::cp437},          // UTF-8, then code page 437
  };
  for (const Case& c : cases)
    EXPECT_EQ(namespelling(c.name), host::kNamesAreBytes ? c.spelt : spelling::cp437) << c.name;
  EXPECT_EQ(htmlescape("<M\xC3\x9CSLI & 'KORN'>", spelling::utf8), "&lt;M\xC3\x9CSLI &amp; &#39;KORN&#39;&gt;");
  EXPECT_EQ(jsonescape("\"M\xC3\x9CSLI\x01\"", spelling::utf8), "\\\"M\xC3\x9CSLI\\u0001\\\"");
}

}  // namespace
}  // namespace web
