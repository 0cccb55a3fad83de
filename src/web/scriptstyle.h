// The script and the style that every page carries inline, the bytes of
// src/web/site.js and src/web/site.css: cmake/embedtext.cmake writes them
// into the program when it is built.
#ifndef VELKARO_WEB_SCRIPTSTYLE_H_
#define VELKARO_WEB_SCRIPTSTYLE_H_

namespace web {

// Hides the rows (and the sections left without rows) whose name and
// description don't hold the typed text, and on the index lists the files
// of every area that do, from files.json, loaded when the visitor first
// searches. A search in the address (?q=) is applied as the page opens, and
// typing keeps the address in step, so that a search can be linked. It only
// sets `hidden` and adds rows: with scripts off the boxes stay hidden and
// every row shows.
extern const char kPageScript[];
extern const char kPageStyle[];

}  // namespace web

#endif  // VELKARO_WEB_SCRIPTSTYLE_H_
