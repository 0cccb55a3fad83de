#include "web/site.h"

#include <array>
#include <cstring>

#include "host/console.h"
#include "host/format.h"
#include "web/escape.h"
#include "web/sha256.h"

namespace web {

sitetotals totals(const sitearea& area) {
  sitetotals sums;
  for (const sitefile& file : area.files) {
    sums.files += 1;
    sums.bytes.add(file.size);
    sums.newfiles += file.isnew ? 1 : 0;
  }
  return sums;
}

std::string areapage(int number) { return host::format("area-%d.html", number); }

namespace {

// Pages are built in UTF-8: the board's texts are converted as they are
// escaped, and every fixed text here is ASCII, other characters written as
// references.

// Hides the rows (and the sections left without rows) whose name and
// description don't hold the typed text. It only sets `hidden`: with scripts
// off the filter box stays hidden and every row shows.
constexpr char kScript[] = R"js(
(function () {
  var box = document.getElementById("filterbox");
  var input = document.getElementById("filter");
  var shown = document.getElementById("shown");
  var rows = [].slice.call(document.querySelectorAll("tbody tr"));
  // A file's row is searched by its name and description, the first and
  // the last cell; an area's row by its name.
  var texts = rows.map(function (row) {
    var cells = row.cells;
    var text = row.closest(".files") ? cells[0].textContent + "\n" + cells[cells.length - 1].textContent
                                     : row.querySelector(".name").textContent;
    return text.toLowerCase();
  });
  box.hidden = false;
  input.addEventListener("input", function () {
    var want = input.value.toLowerCase();
    var count = 0;
    rows.forEach(function (row, i) {
      row.hidden = texts[i].indexOf(want) < 0;
      if (!row.hidden) count++;
    });
    document.querySelectorAll("section").forEach(function (section) {
      section.hidden = !section.querySelector("tbody tr:not([hidden])");
    });
    shown.textContent = want ? count + " of " + rows.length + " shown" : "";
  });
})();
)js";

constexpr char kStyle[] = R"css(
:root { color-scheme: light dark; --line: #8886; --soft: #8881; }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 0 auto; max-width: 80em; padding: .75em;
  font: 16px/1.4 system-ui, -apple-system, "Segoe UI", Roboto, sans-serif; }
h1 { font-size: 1.4em; margin: .2em 0 .3em; overflow-wrap: anywhere; }
h2 { font-size: 1.1em; margin: 1.4em 0 .3em; overflow-wrap: anywhere; }
p { margin: .4em 0; }
nav { display: flex; flex-wrap: wrap; gap: .3em 1.2em; }
.filter { margin: .8em 0; display: flex; flex-wrap: wrap; align-items: center; gap: .3em .8em; }
.filter input { font: inherit; padding: .35em .5em; width: 18em; max-width: 100%; }
table { border-collapse: collapse; width: 100%; margin: .4em 0; }
th, td { padding: .35em .5em; border-bottom: 1px solid var(--line); text-align: left; vertical-align: baseline; }
th { font-size: .85em; background: var(--soft); }
tfoot td { font-weight: 600; border-bottom: 0; }
.num, .files td:nth-child(2) { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.files td:nth-child(3) { white-space: nowrap; font-variant-numeric: tabular-nums; }
.name, .files td:first-child { overflow-wrap: anywhere; }
.areas { width: auto; min-width: 50%; }
.files td:first-child { font-weight: 600; }
.files td:last-child { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: .9em;
  line-height: 1.25; white-space: pre-wrap; overflow-wrap: anywhere; width: 60%; }
.new { font-size: .75em; font-weight: 600; padding: .05em .4em; border-radius: .6em;
  background: #2a7d3b; color: #fff; white-space: nowrap; }
@media (max-width: 40em) {
  body { padding: .5em; }
  .files thead { display: none; }
  .files tr { display: flex; flex-wrap: wrap; align-items: baseline; gap: .1em .9em;
    padding: .5em .1em; border-bottom: 1px solid var(--line); }
  .files td { display: block; padding: 0; border: 0; }
  .files td:first-child, .files td:last-child { flex: 1 1 100%; }
  /* The listing's 46 columns of a description line fit a phone's width. */
  .files td:last-child { font-size: min(.9em, 3.1vw); }
  .files td:nth-child(2)::after { content: " bytes"; }
  .files td:nth-child(4):empty { display: none; }
}
)css";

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

constexpr size_t kDateRoom = 3 * host::kNumberChars;

char* putdate(char* at, const sitedate& date) {
  at = host::putnumber(at, date.year, 4, '0');
  *at++ = '-';
  at = host::putnumber(at, date.month, 2, '0');
  *at++ = '-';
  return host::putnumber(at, date.day, 2, '0');
}

// The most bytes the row of `file` takes in a page or in files.json: its
// texts escaped at the most, its numbers, and the fixed text.
size_t rowroom(const sitefile& file) {
  size_t room = 256 + host::kNumberChars + kDateRoom + kMostPerByte * file.name.size();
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

// The page up to the start of its content; `title` is escaped already.
std::string pagehead(const std::string& title) {
  // The same for every page, and hashed once.
  static const std::string policy = "default-src 'none'; script-src " + hashsource(kScript) + "; style-src " +
                                    hashsource(kStyle) + "; base-uri 'none'; form-action 'none'";
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         policy + "\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<title>" + title + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

std::string pagefoot() { return std::string("<script>") + kScript + "</script>\n</body>\n</html>\n"; }

std::string filterbox(const char* what) {
  return std::string("<p class=\"filter\" id=\"filterbox\" hidden><label>Filter ") + what +
         " <input type=\"search\" id=\"filter\" autocomplete=\"off\"></label>"
         " <span id=\"shown\" aria-live=\"polite\"></span></p>\n";
}

constexpr char kNav[] =
    "<nav><a href=\"index.html\">All areas</a> <a href=\"new.html\">New files</a></nav>\n";

// A name of blanks alone would give an empty heading or link.
bool named(const sitearea& area) { return area.name.find_first_not_of(' ') != std::string::npos; }

// "Area 7: Name", escaped.
std::string areatitle(const sitearea& area) {
  std::string title = host::format("Area %d", area.number);
  return named(area) ? title + ": " + htmlescape(area.name) : title;
}

template <typename Count>
std::string plural(const Count& count, const char* one, const char* many) {
  std::string text = number(count);
  return text + " " + (text == "1" ? one : many);
}

// The rows of the files in a page's table. They are most of a site's
// bytes, so they leave out the end tags that HTML lets go, and their cells
// are told apart by their places (name, size, date, mark, description).
void appendhtmlrows(TextBuffer& out, const std::vector<const sitefile*>& files) {
  for (const sitefile* file : files) {
    out.write(rowroom(*file), [file](char* at) {
      at = put(at, "<tr><td>");
      at = puthtml(at, file->name);
      at = put(at, "<td>");
      at = host::putnumber(at, file->size);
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

void appendareapage(TextBuffer& out, const sitearea& area) {
  sitetotals sums = totals(area);
  out.append(pagehead(areatitle(area)) + kNav + "<h1>" + areatitle(area) + "</h1>\n<p>" +
             plural(sums.files, "file", "files") + ", " + plural(sums.bytes, "byte", "bytes") + ", " +
             number(sums.newfiles) + " new.</p>\n" + filterbox("files"));
  if (area.files.empty()) {
    out.append("<p>No files.</p>\n");
  } else {
    std::vector<const sitefile*> files;
    for (const sitefile& file : area.files) files.push_back(&file);
    out.append("<section>\n");
    appendfiletable(out, files);
    out.append("</section>\n");
  }
  out.append(kNav);
  out.append(pagefoot());
}

// The section of new.html of an area that has new files.
void appendnewsection(TextBuffer& out, const sitearea& area, const std::vector<const sitefile*>& files) {
  out.append("<section>\n<h2><a href=\"" + areapage(area.number) + "\">" + areatitle(area) + "</a></h2>\n");
  appendfiletable(out, files);
  out.append("</section>\n");
}

// The files of an area in files.json, one to a line.
void appendjsonrows(TextBuffer& out, const sitearea& area) {
  for (size_t f = 0; f < area.files.size(); ++f) {
    const sitefile& file = area.files[f];
    out.write(rowroom(file), [&file, f](char* at) {
      at = f ? put(at, ",\n{\"name\":\"") : put(at, "\n{\"name\":\"");
      at = putjson(at, file.name);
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

sitetotals sum(sitetotals a, const sitetotals& b) {
  a.files += b.files;
  a.bytes.add(b.bytes);
  a.newfiles += b.newfiles;
  return a;
}

}  // namespace

void TextBuffer::append(std::string_view text) {
  write(text.size(), [text](char* at) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  });
}

std::string SiteRenderer::jsonhead() const {
  return "{\"version\":1,\"date\":\"" + isodate(rundate_) + "\",\n\"areas\":[";
}

std::string SiteRenderer::jsontail() const {
  sitetotals all;
  for (const areasummary& area : areas_) all = sum(all, area.sums);
  // The totals come last: they are known once every area is written.
  return "\n],\n\"totals\":{\"files\":" + number(all.files) + ",\"bytes\":" + number(all.bytes) +
         ",\"new\":" + number(all.newfiles) + "}}\n";
}

SiteRenderer::areatext SiteRenderer::addarea(const sitearea& area) {
  page_.clear();
  appendareapage(page_, area);
  json_.clear();
  appendjsonarea(json_, area, areas_.empty());
  areas_.push_back({area.number, area.name, totals(area)});
  std::vector<const sitefile*> fresh;
  for (const sitefile& file : area.files)
    if (file.isnew) fresh.push_back(&file);
  newsection_.clear();
  if (!fresh.empty()) {
    appendnewsection(newsection_, area, fresh);
    newcount_ += static_cast<int64_t>(fresh.size());
  }
  return {page_.view(), json_.view(), newsection_.view()};
}

void SiteRenderer::drainto(TextBuffer::drain page, TextBuffer::drain json, TextBuffer::drain newsection) {
  page_.drainto(std::move(page));
  json_.drainto(std::move(json));
  newsection_.drainto(std::move(newsection));
}

std::string SiteRenderer::newhead() const {
  return pagehead("New files") + kNav + "<h1>New files</h1>\n<p>" + plural(newcount_, "new file", "new files") +
         ", listed on " + isodate(rundate_) + ".</p>\n" + filterbox("files");
}

std::string SiteRenderer::newtail() const {
  std::string out = newcount_ == 0 ? "<p>No new files.</p>\n" : "";
  return out + kNav + pagefoot();
}

page SiteRenderer::indexpage() const {
  sitetotals all;
  for (const areasummary& area : areas_) all = sum(all, area.sums);
  std::string out =
      pagehead("File list") + "<h1>File list</h1>\n<p>Listed on " + isodate(rundate_) + ": " +
      plural(all.files, "file", "files") + ", " + plural(all.bytes, "byte", "bytes") + ", " +
      number(all.newfiles) + " new.</p>\n<nav><a href=\"new.html\">New files (" +
      number(all.newfiles) + ")</a> <a href=\"files.json\">files.json</a></nav>\n" +
      filterbox("areas") +
      "<table class=\"areas\">\n<thead><tr><th class=\"num\">No.</th><th>Area</th>"
      "<th class=\"num\">Files</th><th class=\"num\">Bytes</th><th class=\"num\">New</th></tr></thead>\n"
      "<tbody>\n";
  for (const areasummary& row : areas_) {
    sitearea area{row.number, row.name, {}};
    out += host::format("<tr><td class=\"num\">%d</td><td class=\"name\"><a href=\"", area.number) +
           areapage(area.number) + "\">" + (named(area) ? htmlescape(area.name) : areatitle(area)) +
           "</a></td><td class=\"num\">" + number(row.sums.files) + "</td><td class=\"num\">" +
           number(row.sums.bytes) + "</td><td class=\"num\">" + number(row.sums.newfiles) + "</td></tr>\n";
  }
  out += "</tbody>\n<tfoot><tr><td></td><td>All areas</td><td class=\"num\">" + number(all.files) +
         "</td><td class=\"num\">" + number(all.bytes) + "</td><td class=\"num\">" +
         number(all.newfiles) + "</td></tr></tfoot>\n</table>\n";
  out += pagefoot();
  return {"index.html", out};
}

std::vector<page> rendersite(const site& board) {
  SiteRenderer renderer(board.rundate);
  std::vector<page> pages;
  std::string json = renderer.jsonhead(), newsections;
  for (const sitearea& area : board.areas) {
    SiteRenderer::areatext text = renderer.addarea(area);
    pages.push_back({areapage(area.number), std::string(text.page)});
    json += text.json;
    newsections += text.newsection;
  }
  json += renderer.jsontail();
  pages.push_back({"new.html", renderer.newhead() + newsections + renderer.newtail()});
  pages.push_back({"files.json", std::move(json)});
  pages.push_back(renderer.indexpage());
  return pages;
}

}  // namespace web
