/*
 * Compares the whole of files.json for a small board byte for byte, so escaping, separators, line
 * breaks and the closing totals are all pinned at once.
 */
#include "web/site.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/web/siteboards.h"
#include "tests/web/wholesite.h"

namespace web {
namespace {

using testutil::find;
using testutil::rendersite;
using testutil::site;

TEST(RenderSite, FilesJson) {
  site board;
  board.rundate = {2024, 5, 3};
  board.areas.push_back(
      {7, "A \"q\" <\\>", {{"X.ZIP", 12, {1994, 5, 12}, true, {"one \x84", "", "t\x01"}}, {"Y", 0, {1980, 0, 0}, false, {}}}});
  // An area without files still gets its row, with an empty list.
  board.areas.push_back({9, "", {}});
  EXPECT_EQ(find(rendersite(board), "files.json").bytes,
            "{\"version\":1,\"date\":\"2024-05-03\",\n"
            "\"areas\":[\n"
            "{\"number\":7,\"name\":\"A \\\"q\\\" \\u003c\\\\\\u003e\",\"page\":\"area-7.html\",\"files\":[\n"
            "{\"name\":\"X.ZIP\",\"size\":12,\"date\":\"1994-05-12\",\"new\":true,"
            "\"description\":[\"one \xC3\xA4\",\"\",\"t\\u0001\"]},\n"
            "{\"name\":\"Y\",\"size\":0,\"date\":\"1980-00-00\",\"new\":false,\"description\":[]}]},\n"
            "{\"number\":9,\"name\":\"\",\"page\":\"area-9.html\",\"files\":[]}\n"
            "],\n\"totals\":{\"files\":2,\"bytes\":12,\"new\":1}}\n");
}

}  // namespace
}  // namespace web
