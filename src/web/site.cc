#include "web/site.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "host/console.h"
#include "host/format.h"
#include "web/escape.h"
#include "web/scriptstyle.h"
#include "web/sha256.h"

namespace web {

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

// Pages are built in UTF-8: the board's texts are converted as they are
// escaped, and every fixed text here is ASCII, other characters written as
// references.

// The source of the policy that allows exactly `text` as an inline script or
// style.
std::string hashsource(const char* text) {
  std::array<uint8_t, 32> digest = sha256(text);
  return "'sha256-" + base64({reinterpret_cast<const char*>(digest.data()), digest.size()}) + "'";
}

// The rows of the files are most of a site's bytes: each is written
// through a pointer into room made for the most it can take, rather than
// appended piece by piece with a check of the room for each.
template <size_t N>
char* put(char* at, const char (&text)[N]) {
  std::memcpy(at, text, N - 1);
  return at + N - 1;
}

// A file's name in a page, which a narrow column breaks only between its
// words or where its extension begins.
char* putname(char* at, std::string_view name) {
  spelling from = namespelling(name);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return puthtml(at, name, from);
  at = puthtml(at, name.substr(0, dot), from);
  at = put(at, "<wbr>");
  return puthtml(at, name.substr(dot), from);
}

constexpr size_t kDateRoom = 3 * host::kNumberChars;

char* putdate(char* at, const sitedate& date) {
  at = host::putnumber(at, date.year, 4, '0');
  *at++ = '-';
  at = host::putnumber(at, date.month, 2, '0');
  *at++ = '-';
  return host::putnumber(at, date.day, 2, '0');
}

// The digits of a count with commas between groups of three: 2,394,102.
char* putgrouped(char* at, std::string_view digits) {
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) *at++ = ',';
    *at++ = digits[i];
  }
  return at;
}

// A size as a visitor takes it in at a glance: "812 bytes", "2.3 MB" (one
// decimal below ten), "85 KB"; units of 1024, as DOS counted them. The
// search of the index writes sizes the same way.
char* putreadable(char* at, int64_t bytes) {
  if (bytes < 1024) {
    at = host::putnumber(at, bytes);
    return bytes == 1 ? put(at, " byte") : put(at, " bytes");
  }
  static constexpr char kUnits[][3] = {"KB", "MB", "GB", "TB", "PB"};
  constexpr size_t kLast = std::size(kUnits) - 1;
  // Units are powers of two: shifts, not divisions, for every row.
  uint64_t value = static_cast<uint64_t>(bytes);
  size_t scale = 0;
  unsigned shift = 10;
  while (scale < kLast && value >> shift >= 1024) {
    shift += 10;
    ++scale;
  }
  uint64_t half = uint64_t{1} << (shift - 1), rest = value & ((half << 1) - 1);
  uint64_t tenths = (value >> shift) * 10 + ((rest * 10 + half) >> shift);
  uint64_t whole = (value >> shift) + (rest >= half ? 1 : 0);
  if (tenths >= 100 && whole >= 1024 && scale < kLast) {
    // Rounded up into the next unit: "1.0 MB", not "1024 KB".
    tenths = 10;
    ++scale;
  }
  if (tenths < 100) {
    at = host::putnumber(at, static_cast<int64_t>(tenths / 10));
    *at++ = '.';
    *at++ = static_cast<char>('0' + tenths % 10);
  } else {
    at = host::putnumber(at, static_cast<int64_t>(whole));
  }
  *at++ = ' ';
  std::memcpy(at, kUnits[scale], 2);
  return at + 2;
}

constexpr size_t kSizeRoom = 128;

// A size readable, with the exact count, `digits`, as its title where it is
// rounded: `open` is the start of the element, such as "<td" or "<span".
template <size_t N>
char* putsize(char* at, const char (&open)[N], int64_t bytes, std::string_view digits) {
  at = put(at, open);
  if (bytes >= 1024) {
    at = put(at, " title=\"");
    at = putgrouped(at, digits);
    at = put(at, " bytes\"");
  }
  *at++ = '>';
  return putreadable(at, bytes);
}

template <size_t N>
char* putsize(char* at, const char (&open)[N], int64_t bytes) {
  char digits[host::kNumberChars];
  return putsize(at, open, bytes, std::string_view(digits, static_cast<size_t>(host::putnumber(digits, bytes) - digits)));
}

template <size_t N>
std::string sizecell(const char (&open)[N], const host::bytetotal& bytes) {
  char text[kSizeRoom];
  return std::string(text, putsize(text, open, bytes.capped(), bytes.text()));
}

// The most bytes the row of `file` takes in a page or in files.json: its
// texts escaped at the most, its numbers, and the fixed text.
size_t rowroom(const sitefile& file) {
  size_t room = 256 + kSizeRoom + host::kNumberChars + kDateRoom + kMostPerByte * (file.name.size() + file.url.size());
  for (std::string_view line : file.description) room += 8 + kMostPerByte * line.size();
  return room;
}

std::string isodate(const sitedate& date) {
  char text[kDateRoom];
  return std::string(text, putdate(text, date));
}

std::string number(int64_t value) {
  std::string out;
  host::appendnumber(out, value);
  return out;
}

std::string number(const host::bytetotal& value) { return value.text(); }

// "<span title="11,570,350 bytes">11 MB</span>", or "812 bytes".
std::string sizetext(const host::bytetotal& bytes) {
  if (bytes.capped() < 1024) {
    char text[kSizeRoom];
    return std::string(text, putreadable(text, bytes.capped()));
  }
  return sizecell("<span", bytes) + "</span>";
}

// The policy of a page: its own script and style and nothing else; the
// index's search also fetches files.json from the site. The same for every
// page of a kind, and hashed once.
const std::string& policy(bool searches) {
  static const std::string sources = "default-src 'none'; script-src " + hashsource(kPageScript) + "; style-src " +
                                     hashsource(kPageStyle) + "; base-uri 'none'; form-action 'none'";
  static const std::string withfetch = sources + "; connect-src 'self'";
  return searches ? withfetch : sources;
}

constexpr char kFeedLink[] =
    "<link rel=\"alternate\" type=\"application/atom+xml\" href=\"new.xml\" title=\"New files\">\n";

// The page up to the start of its content; `title` is escaped already.
std::string pagehead(const std::string& title, bool searches, bool feedlink) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         policy(searches) + "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>" + title + "</title>\n" + (feedlink ? kFeedLink : "") + "<style>" + kPageStyle +
         "</style>\n</head>\n<body>\n";
}

std::string pagefoot() { return std::string("<script>") + kPageScript + "</script>\n</body>\n</html>\n"; }

std::string filterbox(const char* what) {
  return std::string("<p class=\"filter\" id=\"filterbox\" hidden><label>") + what +
         " <input type=\"search\" id=\"filter\" autocomplete=\"off\"></label>"
         " <span id=\"shown\" aria-live=\"polite\"></span></p>\n";
}

constexpr char kNav[] =
    "<nav><a href=\"index.html\">All areas</a> <a href=\"new.html\">New files</a></nav>\n";

// A name of blanks alone would give an empty heading or link.
bool named(const std::string& name) { return name.find_first_not_of(' ') != std::string::npos; }

// "Area 7: Name", escaped.
std::string areatitle(int number, const std::string& name) {
  std::string title = host::format("Area %d", number);
  return named(name) ? title + ": " + htmlescape(name) : title;
}

template <typename Count>
std::string plural(const Count& count, const char* one, const char* many) {
  std::string text = number(count);
  return text + " " + (text == "1" ? one : many);
}

// "3 files, 2.3 MB, 1 new"
std::string summary(const entries::tally& sums) {
  return plural(sums.files, "file", "files") + ", " + sizetext(sums.bytes) + ", " + number(sums.newfiles) + " new";
}

constexpr char kNotAvailable[] = "<span class=\"off\">not available</span>";

// The rows of the files in a page's table. They are most of a site's
// bytes, so they leave out the end tags that HTML lets go, and their cells
// are told apart by their places (name, size, date, mark, description).
void appendhtmlrows(TextBuffer& out, const std::vector<const sitefile*>& files) {
  for (const sitefile* file : files) {
    out.write(rowroom(*file), [file](char* at) {
      at = put(at, "<tr><td>");
      if (file->url.empty()) {
        at = putname(at, file->name);
      } else {
        at = put(at, "<a href=\"");
        at = puthtml(at, file->url);
        at = put(at, "\">");
        at = putname(at, file->name);
        at = put(at, "</a>");
      }
      at = putsize(at, "<td", file->size);
      at = put(at, "<td>");
      at = putdate(at, file->date);
      at = file->isnew ? put(at, "<td><span class=\"new\">new</span><td>") : put(at, "<td><td>");
      for (size_t i = 0; i < file->description.size(); ++i) {
        if (i) *at++ = '\n';
        at = puthtml(at, file->description[i]);
      }
      return put(at, "</tr>\n");
    });
  }
}

void appendfiletable(TextBuffer& out, const std::vector<const sitefile*>& files) {
  out.append(
      "<table class=\"files\">\n<thead><tr><th>Name</th><th class=\"num\">Size</th><th>Date</th>"
      "<th>New</th><th>Description</th></tr></thead>\n<tbody>\n");
  appendhtmlrows(out, files);
  out.append("</tbody>\n</table>\n");
}

// The section of new.html of an area that has new files.
void appendnewsection(TextBuffer& out, const sitearea& area, const std::vector<const sitefile*>& files) {
  out.append("<section>\n<h2><a href=\"" + areapage(area.number) + "\">" + areatitle(area.number, area.name) +
             "</a></h2>\n");
  appendfiletable(out, files);
  out.append("</section>\n");
}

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

// One area's piece of files.json, and whether it is the first.
void appendjsonarea(TextBuffer& out, const sitearea& area, bool first) {
  out.append(std::string(first ? "\n" : ",\n") + "{\"number\":" + number(area.number) + ",\"name\":\"" +
             jsonescape(area.name) + "\",\"page\":\"" + areapage(area.number) + "\",\"files\":[");
  appendjsonrows(out, area);
  out.append("]}");
}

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

void TextBuffer::append(std::string_view text) {
  write(text.size(), [text](char* at) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  });
}

SiteRenderer::SiteRenderer(sitedate rundate, std::string boardname, std::string siteaddress,
                           std::vector<download> lists)
    : rundate_(rundate),
      boardname_(std::move(boardname)),
      board_(htmlescape(boardname_, namespelling(boardname_))),
      siteaddress_(std::move(siteaddress)),
      lists_(std::move(lists)) {}

std::string SiteRenderer::titled(const std::string& title) const {
  return named(boardname_) ? title + " - " + board_ : title;
}

std::string SiteRenderer::pagestart(const std::string& title, bool searches, bool feedlink) const {
  std::string start = pagehead(titled(title), searches, feedlink);
  if (named(boardname_)) start += "<p class=\"board\"><a href=\"index.html\">" + board_ + "</a></p>\n";
  return start;
}

std::string SiteRenderer::jsonhead() const {
  return "{\"version\":1,\"date\":\"" + isodate(rundate_) + "\",\n\"areas\":[";
}

std::string SiteRenderer::jsontail() const {
  entries::tally all;
  for (const areasummary& area : areas_) all.add(area.sums);
  // The totals come last: they are known once every area is written.
  return "\n],\n\"totals\":{\"files\":" + number(all.files) + ",\"bytes\":" + number(all.bytes) +
         ",\"new\":" + number(all.newfiles) + "}}\n";
}

SiteRenderer::areatext SiteRenderer::addarea(const sitearea& area) {
  entries::tally sums = tallyof(area);
  std::string title = areatitle(area.number, area.name);
  page_.clear();
  page_.append(pagestart(title, false, false) + kNav + "<h1>" + title + "</h1>\n<p>" + summary(sums) +
               ".</p>\n" + filterbox("Filter files"));
  std::vector<const sitefile*> files;
  for (const sitefile& file : area.files) files.push_back(&file);
  if (files.empty()) {
    page_.append("<p>Not available: the area has no files.</p>\n");
  } else {
    page_.append("<section>\n");
    appendfiletable(page_, files);
    page_.append("</section>\n");
  }
  page_.append(kNav);
  page_.append(pagefoot());
  json_.clear();
  appendjsonarea(json_, area, areas_.empty());
  areas_.push_back({area.number, area.name, sums});

  std::erase_if(files, [](const sitefile* file) { return !file->isnew; });
  newsection_.clear();
  feed_.clear();
  if (files.empty()) return {page_.view(), json_.view(), newsection_.view(), feed_.view()};
  appendnewsection(newsection_, area, files);
  newcount_ += static_cast<int64_t>(files.size());
  // The entry's id is named by the board, the area, the file and its date:
  // the same in every run while the file is there, and a new one for a file
  // uploaded again.
  std::string idname = boardname_ + '\0' + number(area.number) + '\0';
  std::string areatail = " - " + title + "</title>\n<link rel=\"alternate\" type=\"text/html\" href=\"" +
                         htmlescape(siteaddress_) + areapage(area.number) + "\"/>\n<updated>";
  for (const sitefile* file : files) {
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
  return {page_.view(), json_.view(), newsection_.view(), feed_.view()};
}

void SiteRenderer::drainto(TextBuffer::drain page, TextBuffer::drain json, TextBuffer::drain newsection,
                           TextBuffer::drain feed) {
  page_.drainto(std::move(page));
  json_.drainto(std::move(json));
  newsection_.drainto(std::move(newsection));
  feed_.drainto(std::move(feed));
}

std::string SiteRenderer::newhead() const {
  return pagestart("New files", false, true) + kNav + "<h1>New files</h1>\n<p>" +
         plural(newcount_, "new file", "new files") + ", listed on " + isodate(rundate_) +
         ". <a href=\"new.xml\">Feed of the new files</a> (Atom).</p>\n" + filterbox("Filter files");
}

std::string SiteRenderer::newtail() const {
  std::string out = newcount_ == 0 ? "<p>No new files.</p>\n" : "";
  return out + kNav + pagefoot();
}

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

void SiteRenderer::writeindex(const TextBuffer::drain& write) const {
  entries::tally all;
  for (const areasummary& area : areas_) all.add(area.sums);
  std::string lists;
  for (const download& list : lists_)
    lists += " <a href=\"" + htmlescape(list.address) + "\">" + htmlescape(list.name, namespelling(list.name)) + "</a>";
  std::string out =
      pagestart("File list", true, true) + "<h1>File list</h1>\n<p>Listed on " + isodate(rundate_) + ": " +
      summary(all) + ".</p>\n<nav><a href=\"new.html\">New files (" + number(all.newfiles) +
      ")</a> <a href=\"new.xml\">Feed</a> <a href=\"files.json\">files.json</a>" + lists + "</nav>\n" +
      filterbox("Search all files") +
      "<section id=\"found\" hidden>\n<h2>Files found</h2>\n<p id=\"foundcount\" aria-live=\"polite\"></p>\n"
      "<table class=\"files\">\n<thead><tr><th>Name</th><th class=\"num\">Size</th><th>Date</th><th>New</th>"
      "<th>Area</th><th>Description</th></tr></thead>\n<tbody></tbody>\n</table>\n</section>\n"
      "<section>\n<table class=\"areas\">\n<thead><tr><th class=\"num\">No.</th><th>Area</th>"
      "<th class=\"num\">Files</th><th class=\"num\">Size</th><th class=\"num\">New</th></tr></thead>\n"
      "<tbody>\n";
  // A row an area: a board of thousands of areas has an index of
  // megabytes, handed on a piece at a time.
  for (const areasummary& row : areas_) {
    if (out.size() >= TextBuffer::kDrainAt) {
      write(out);
      out.clear();
    }
    out += host::format("<tr><td class=\"num\">%d</td><td class=\"name\"><a href=\"", row.number) +
           areapage(row.number) + "\">" + (named(row.name) ? htmlescape(row.name) : areatitle(row.number, row.name)) +
           "</a>" + (row.sums.files ? "" : std::string(" ") + kNotAvailable) + "</td><td class=\"num\">" +
           number(row.sums.files) + "</td>" + sizecell("<td class=\"num\"", row.sums.bytes) +
           "</td><td class=\"num\">" + number(row.sums.newfiles) + "</td></tr>\n";
  }
  out += "</tbody>\n<tfoot><tr><td></td><td>All areas</td><td class=\"num\">" + number(all.files) + "</td>" +
         sizecell("<td class=\"num\"", all.bytes) + "</td><td class=\"num\">" +
         number(all.newfiles) + "</td></tr></tfoot>\n</table>\n</section>\n";
  out += pagefoot();
  write(out);
}

}  // namespace web
