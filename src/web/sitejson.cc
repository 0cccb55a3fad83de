// files.json: every listed file of the board, for the index's search and
// for whatever else reads the board's files.
#include "web/site.h"

#include <string>

#include "host/format.h"
#include "web/escape.h"
#include "web/sitetext.h"

namespace web {

namespace {

// The files of an area in files.json, one to a line.
void appendjsonrows(TextBuffer& out, const sitearea& area) {
  for (size_t f = 0; f < area.files.size(); ++f) {
    const sitefile& file = area.files[f];
    out.write(rowroom(file), [&file, f](char* at) {
      at = f ? put(at, ",\n{\"name\":\"") : put(at, "\n{\"name\":\"");
      at = putjson(at, file.name, namespelling(file.name));
      if (!file.url.empty()) {
        at = put(at, "\",\"url\":\"");
        at = putjson(at, file.url);
      }
      at = put(at, "\",\"size\":");
      at = host::putnumber(at, file.size);
      at = put(at, ",\"date\":\"");
      at = putdate(at, file.date);
      at = file.isnew ? put(at, "\",\"new\":true,\"description\":[") : put(at, "\",\"new\":false,\"description\":[");
      for (size_t i = 0; i < file.description.size(); ++i) {
        at = i ? put(at, ",\"") : put(at, "\"");
        at = putjson(at, file.description[i]);
        *at++ = '"';
      }
      return put(at, "]}");
    });
  }
}

}  // namespace

std::string SiteRenderer::jsonhead() const {
  return "{\"version\":1,\"date\":\"" + isodate(rundate_) + "\",\n\"areas\":[";
}

std::string SiteRenderer::jsontail() const {
  entries::tally all = totals();
  // The totals come last: they are known once every area is written.
  return "\n],\n\"totals\":{\"files\":" + number(all.files) + ",\"bytes\":" + number(all.bytes) +
         ",\"new\":" + number(all.newfiles) + "}}\n";
}

void SiteRenderer::writejson(const sitearea& area) {
  json_.append(std::string(areas_.empty() ? "\n" : ",\n") + "{\"number\":" + number(area.number) + ",\"name\":\"" +
               jsonescape(area.name) + "\",\"page\":\"" + areapage(area.number) + "\",\"files\":[");
  appendjsonrows(json_, area);
  json_.append("]}");
}

}  // namespace web
