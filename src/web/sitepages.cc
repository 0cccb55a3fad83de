// The pages of the site: an area's page, the index and new.html, each a
// page that stands alone with its own script and style. Pages are built in
// UTF-8: the board's texts are converted as they are escaped, and every
// fixed text here is ASCII, other characters written as references.
#include "web/site.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>

#include "host/format.h"
#include "web/escape.h"
#include "web/scriptstyle.h"
#include "web/sha256.h"
#include "web/sitetext.h"

namespace web {

namespace {

// The source of the policy that allows exactly `text` as an inline script or
// style.
std::string hashsource(const char* text) {
  std::array<uint8_t, 32> digest = sha256(text);
  return "'sha256-" + base64({reinterpret_cast<const char*>(digest.data()), digest.size()}) + "'";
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
  // Units are powers of two: shifts, not divisions, for every row (make
  // bench: the board of 120,000 files with the web site, every page new).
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
// page of a kind, and hashed once (make bench: the 30,000 areas with the
// web site).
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
// bytes, so they leave out the end tags that HTML lets go (make bench: the
// board of 120,000 files with the web site, every page new), and their
// cells are told apart by their places (name, size, date, mark,
// description).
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

}  // namespace

std::string SiteRenderer::pagestart(const std::string& title, bool searches, bool feedlink) const {
  std::string start = pagehead(titled(title), searches, feedlink);
  if (named(boardname_)) start += "<p class=\"board\"><a href=\"index.html\">" + board_ + "</a></p>\n";
  return start;
}

void SiteRenderer::writepage(const entries::tally& sums, const std::string& title,
                             const std::vector<const sitefile*>& files) {
  page_.clear();
  page_.append(pagestart(title, false, false) + kNav + "<h1>" + title + "</h1>\n<p>" + summary(sums) +
               ".</p>\n" + filterbox("Filter files"));
  if (files.empty()) {
    page_.append("<p>Not available: the area has no files.</p>\n");
  } else {
    page_.append("<section>\n");
    appendfiletable(page_, files);
    page_.append("</section>\n");
  }
  page_.append(kNav);
  page_.append(pagefoot());
}

// The section of new.html of an area that has new files.
void SiteRenderer::writenewsection(const sitearea& area, const std::string& title,
                                   const std::vector<const sitefile*>& newfiles) {
  newsection_.append("<section>\n<h2><a href=\"" + areapage(area.number) + "\">" + title + "</a></h2>\n");
  appendfiletable(newsection_, newfiles);
  newsection_.append("</section>\n");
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

void SiteRenderer::writeindex(const TextBuffer::drain& write) const {
  entries::tally all = totals();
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
  // megabytes, handed on a piece at a time (make bench: the 30,000 areas
  // with the web site, its peak memory).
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
