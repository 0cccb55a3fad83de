// The boards that the web module's tests render, and the ways they look
// into what comes out.
#ifndef VELKARO_TESTS_WEB_SITEBOARDS_H_
#define VELKARO_TESTS_WEB_SITEBOARDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "tests/web/wholesite.h"

namespace testutil {

// Names and descriptions that would be markup if they were not escaped,
// an area without files and one named by blanks alone.
site hostileboard();

// A board whose drive C: is served: its files link to where they are
// downloaded, on every page that lists them and in files.json.
site servedboard();

// The page of that name; throws if there is none.
const page& find(const std::vector<page>& pages, const std::string& name);

// How often `what` is in `text`, overlaps counted.
size_t count(const std::string& text, const std::string& what);

// The text between the first `open` and the `close` after it.
std::string between(const std::string& text, const std::string& open, const std::string& close);

}  // namespace testutil

#endif  // VELKARO_TESTS_WEB_SITEBOARDS_H_
