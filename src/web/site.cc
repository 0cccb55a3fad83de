// The renderer of the site, area by area; the pages, files.json and the
// feed are each written in a file of their own (sitepages.cc, sitejson.cc,
// sitefeed.cc).
#include "web/site.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "host/format.h"
#include "web/escape.h"
#include "web/sitetext.h"

namespace web {

// Area 7 gives "area-7.html"; pages stay apart as long as the areas' numbers differ.
std::string areapage(int number) { return host::format("area-%d.html", number); }

namespace {

entries::tally tallyof(const sitearea& area) {
  entries::tally sums;
  for (const sitefile& file : area.files) {
    sums.files += 1;
    sums.bytes.add(file.size);
    sums.newfiles += file.isnew ? 1 : 0;
  }
  return sums;
}

}  // namespace

// The room asked for is exactly the text's size. `text` must not point into this same buffer:
// write may resize the bytes before the copy runs, which would leave the view dangling.
void TextBuffer::append(std::string_view text) {
  write(text.size(), [text](char* at) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  });
}

// board_ is made from the member boardname_, since the parameter has been moved from by then. This
// relies on boardname_ being declared before board_ in the class.
SiteRenderer::SiteRenderer(sitedate rundate, std::string boardname, std::string siteaddress,
                           std::vector<download> lists)
    : rundate_(rundate),
      boardname_(std::move(boardname)),
      board_(htmlescape(boardname_, namespelling(boardname_))),
      siteaddress_(std::move(siteaddress)),
      lists_(std::move(lists)) {}

// `title` must already be escaped, because it is joined to the escaped board_ as it is.
std::string SiteRenderer::titled(const std::string& title) const {
  return named(boardname_) ? title + " - " + board_ : title;
}

// Covers the areas added so far, so it is complete once the last addarea has returned.
entries::tally SiteRenderer::totals() const {
  entries::tally all;
  for (const areasummary& area : areas_) all.add(area.sums);
  return all;
}

SiteRenderer::areatext SiteRenderer::addarea(const sitearea& area) {
  entries::tally sums = tallyof(area);
  std::string title = areatitle(area.number, area.name);
  std::vector<const sitefile*> files;
  for (const sitefile& file : area.files) files.push_back(&file);
  writepage(sums, title, files);
  json_.clear();
  writejson(area);
  areas_.push_back({area.number, area.name, sums});

  // From here on `files` holds just the new files, so the page, which shows them all, has to be
  // written before this.
  std::erase_if(files, [](const sitefile* file) { return !file->isnew; });
  // Cleared before the early return, or an area without new files would hand back the previous
  // area's section and entries.
  newsection_.clear();
  feed_.clear();
  if (files.empty()) return {page_.view(), json_.view(), newsection_.view(), feed_.view()};
  writenewsection(area, title, files);
  newcount_ += static_cast<int64_t>(files.size());
  writefeedentries(area, title, files);
  return {page_.view(), json_.view(), newsection_.view(), feed_.view()};
}

void SiteRenderer::drainto(TextBuffer::drain page, TextBuffer::drain json, TextBuffer::drain newsection,
                           TextBuffer::drain feed) {
  page_.drainto(std::move(page));
  json_.drainto(std::move(json));
  newsection_.drainto(std::move(newsection));
  feed_.drainto(std::move(feed));
}

}  // namespace web
