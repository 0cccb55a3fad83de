// Board texts (area names, file names, descriptions) are untrusted: these
// turn them into text that HTML and JSON can only show, never act on, and
// from code page 437 into UTF-8 on the way, so that a page, whose own text
// is ASCII, needs no conversion of its own.
#ifndef VELKARO_WEB_ESCAPE_H_
#define VELKARO_WEB_ESCAPE_H_

#include <string>
#include <string_view>

namespace web {

// How a board's text is spelt: code page 437, as the board's texts are, or
// UTF-8, as a host may spell a file's name.
enum class spelling { cp437, utf8 };

// A name's spelling: on a host whose names are bytes, UTF-8 where the name
// is valid UTF-8 and not ASCII; code page 437 otherwise.
spelling namespelling(std::string_view name);

// For HTML text and quoted attribute values: & < > " ' become character
// references, and control characters but the tab, which a page can't show,
// become U+FFFD. The result is XML 1.0 text and attribute value as well:
// the references are XML's too, and none of the control characters that
// XML forbids is left.
std::string htmlescape(std::string_view text, spelling from = spelling::cp437);

// For the inside of a JSON string: " and \ escaped, control characters and
// < > & as \u escapes (so the text stays inert even pasted into a page).
std::string jsonescape(std::string_view text, spelling from = spelling::cp437);

// The same written at `at`, which has room for kMostPerByte bytes for each
// byte of `text`; they return the end.
inline constexpr size_t kMostPerByte = 8;  // "&#xFFFD;"
char* puthtml(char* at, std::string_view text, spelling from = spelling::cp437);
char* putjson(char* at, std::string_view text, spelling from = spelling::cp437);

}  // namespace web

#endif  // VELKARO_WEB_ESCAPE_H_
