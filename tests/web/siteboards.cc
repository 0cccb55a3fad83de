/*
 * Supplies fixed boards as test input, and plain text searches for what is rendered from them.
 * Both boards share one run date. Whether a file is new is set by hand for each one, not worked
 * out from its date.
 */
#include "tests/web/siteboards.h"

#include <stdexcept>

namespace testutil {

using web::sitearea;

site hostileboard() {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back(
      {7,
       "Tools <b>&amp;</b>",
       {{"ARJ.EXE", 1234, {1994, 5, 12}, false, {"Archiver <script>document.title='x'</script>"}},
        {"B<I>.ZIP", 20, {2024, 5, 1}, true, {"first line", "\xC9\xCD\xBB second \x84", "  third"}},
        {"C.TXT", 0, {1999, 12, 31}, false, {"No description"}}}});
  board.areas.push_back({2, "Empty", {}});
  board.areas.push_back({30, "   ", {{"D.ZIP", 5, {2024, 5, 2}, true, {}}}});
  return board;
}

// The result refers into `pages`, so the vector must outlive it. If two pages share a name, the
// first wins.
const page& find(const std::vector<page>& pages, const std::string& name) {
  for (const page& p : pages)
    if (p.name == name) return p;
  throw std::runtime_error("no page " + name);
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Stepping on by one, not by the length of `what`, finds overlaps: "aa" is in "aaa" twice.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string between(const std::string& text, const std::string& open, const std::string& close) {
  size_t start = text.find(open);
  if (start == std::string::npos) return {};
  start += open.size();
  // Without a `close`, find gives npos, and substr cuts the huge length down to the rest of the
  // text.
  return text.substr(start, text.find(close, start) - start);
}

site servedboard() {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back({1,
                         "Up",
                         {{"A.ZIP", 1, {2024, 5, 1}, true, {"a"}, "https://example.org/c/up/A.ZIP"},
                          {"B.ZIP", 2, {2020, 1, 1}, false, {"b"}},
                          {"C&D.ZIP", 3, {2024, 5, 2}, true, {}, "https://example.org/c/up/C%26D.ZIP?x=1&y=2"}}});
  board.areas.push_back({2, "Off", {{"E.ZIP", 4, {2024, 5, 2}, true, {"e"}}}});
  return board;
}

}  // namespace testutil
