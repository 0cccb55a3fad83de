// new.xml, the Atom feed of the new files.
#include "web/site.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "web/escape.h"
#include "web/sha256.h"
#include "web/sitetext.h"

namespace web {

namespace {

// A name-based UUID (RFC 9562, version 8 from SHA-256) as a URN: the same
// name gives the same id in every run, on every machine.
std::string uuidurn(std::string_view name) {
  std::array<uint8_t, 32> digest = sha256(name);
  digest[6] = static_cast<uint8_t>((digest[6] & 0x0F) | 0x80);
  digest[8] = static_cast<uint8_t>((digest[8] & 0x3F) | 0x80);
  constexpr char kHex[] = "0123456789abcdef";
  std::string urn = "urn:uuid:";
  for (size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) urn += '-';
    urn += kHex[digest[i] >> 4];
    urn += kHex[digest[i] & 0xF];
  }
  return urn;
}

// Atom dates are a day and a time: a file's date has no time nor zone, so
// it stands for the start of its day in UTC. A packed date can hold days
// and months no calendar has; Atom can't, so they go to the nearest real
// one.
std::string feeddate(sitedate date) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  date.month = std::clamp(date.month, 1, 12);
  bool leap = date.year % 4 == 0 && (date.year % 100 != 0 || date.year % 400 == 0);
  int days = date.month == 2 && !leap ? 28 : kDays[date.month - 1];
  date.day = std::clamp(date.day, 1, days);
  return isodate(date) + "T00:00:00Z";
}

}  // namespace

std::string SiteRenderer::feedhead() const {
  // Text escaped for HTML is XML text as well: its references are XML's
  // too, and it holds no control character that XML forbids. The feed's
  // id is named by the board's name alone, its one name for itself, so
  // that giving the site an address doesn't show every entry again. It was
  // last updated when the list was made. Its links are absolute with the
  // site's address: a feed reader keeps the feed apart from its pages.
  std::string site = htmlescape(siteaddress_);
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n<id>" +
         uuidurn("feed\n" + boardname_) + "</id>\n<title>" + titled("New files") + "</title>\n<updated>" +
         feeddate(rundate_) + "</updated>\n<author><name>" + (named(boardname_) ? board_ : "File list") +
         "</name></author>\n<link rel=\"self\" type=\"application/atom+xml\" href=\"" + site +
         "new.xml\"/>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + site + "new.html\"/>\n";
}

std::string SiteRenderer::feedtail() { return "</feed>\n"; }

void SiteRenderer::writefeedentries(const sitearea& area, const std::string& title,
                                    const std::vector<const sitefile*>& newfiles) {
  // The entry's id is named by the board, the area, the file and its date:
  // the same in every run while the file is there, and a new one for a file
  // uploaded again.
  std::string idname = boardname_ + '\0' + number(area.number) + '\0';
  std::string areatail = " - " + title + "</title>\n<link rel=\"alternate\" type=\"text/html\" href=\"" +
                         htmlescape(siteaddress_) + areapage(area.number) + "\"/>\n<updated>";
  for (const sitefile* file : newfiles) {
    std::string description;
    for (size_t i = 0; i < file->description.size(); ++i) {
      if (i) description += '\n';
      description += htmlescape(file->description[i]);
    }
    // With the site's address an entry links to its file where it can be
    // downloaded; without it the feed links only to the site's pages.
    bool download = !siteaddress_.empty() && !file->url.empty();
    std::string tail = download ? " - " + title + "</title>\n<link rel=\"alternate\" href=\"" +
                                      htmlescape(file->url) + "\"/>\n<updated>"
                                : areatail;
    feed_.append("<entry>\n<id>" + uuidurn(idname + file->name + '\0' + isodate(file->date)) + "</id>\n<title>" +
                 htmlescape(file->name, namespelling(file->name)) + tail + feeddate(file->date) +
                 "</updated>\n<content type=\"text\">" + description + "</content>\n</entry>\n");
  }
}

}  // namespace web
