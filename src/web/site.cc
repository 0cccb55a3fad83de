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
    sums.bytes += file.size;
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
  var rows = document.querySelectorAll("tbody tr");
  box.hidden = false;
  input.addEventListener("input", function () {
    var want = input.value.toLowerCase();
    var count = 0;
    rows.forEach(function (row) {
      var text = "";
      row.querySelectorAll(".name, .desc").forEach(function (cell) {
        text += cell.textContent.toLowerCase() + "\n";
      });
      row.hidden = text.indexOf(want) < 0;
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
.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.date { white-space: nowrap; font-variant-numeric: tabular-nums; }
.name { overflow-wrap: anywhere; }
.areas { width: auto; min-width: 50%; }
.files .name { font-weight: 600; }
.desc { font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; font-size: .9em;
  line-height: 1.25; white-space: pre-wrap; overflow-wrap: anywhere; }
.files .desc { width: 60%; }
.new { font-size: .75em; font-weight: 600; padding: .05em .4em; border-radius: .6em;
  background: #2a7d3b; color: #fff; white-space: nowrap; }
@media (max-width: 40em) {
  body { padding: .5em; }
  .files thead { display: none; }
  .files tr { display: flex; flex-wrap: wrap; align-items: baseline; gap: .1em .9em;
    padding: .5em .1em; border-bottom: 1px solid var(--line); }
  .files td { display: block; padding: 0; border: 0; }
  .files .name, .files .desc { flex: 1 1 100%; }
  /* The listing's 46 columns of a description line fit a phone's width. */
  .files .desc { font-size: min(.9em, 3.1vw); }
  .files .size::after { content: " bytes"; }
  .files .mark:empty { display: none; }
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
// appended piece by piece with a check of the string's room for each.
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

// Writes at the end of a string through a pointer: the string grows ahead
// of the writing in large steps, so that its room is neither checked nor
// filled for every piece, and is cut to what was written when the writer
// goes.
class EndWriter {
 public:
  explicit EndWriter(std::string& out) : out_(out), used_(out.size()) {}
  ~EndWriter() { out_.resize(used_); }
  EndWriter(const EndWriter&) = delete;
  EndWriter& operator=(const EndWriter&) = delete;

  // Lets `write(at)` write at most `room` bytes; it returns the end of what
  // it wrote.
  template <typename Write>
  void add(size_t room, Write write) {
    if (out_.size() - used_ < room) out_.resize(used_ + std::max(room, kStep));
    used_ = static_cast<size_t>(write(out_.data() + used_) - out_.data());
  }

 private:
  static constexpr size_t kStep = size_t{1} << 16;
  std::string& out_;
  size_t used_;
};

std::string isodate(const sitedate& date) {
  char text[kDateRoom];
  return std::string(text, putdate(text, date));
}

std::string number(int64_t value) {
  std::string out;
  host::appendnumber(out, value);
  return out;
}

// The page up to the start of its content; `title` is escaped already.
std::string pagehead(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src " +
         hashsource(kScript) + "; style-src " + hashsource(kStyle) +
         "; base-uri 'none'; form-action 'none'\">\n"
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

std::string plural(int64_t count, const char* one, const char* many) {
  return number(count) + " " + (count == 1 ? one : many);
}

// The rows of the files in a page's table.
void appendhtmlrows(std::string& out, const std::vector<const sitefile*>& files) {
  EndWriter rows(out);
  for (const sitefile* file : files) {
    rows.add(rowroom(*file), [file](char* at) {
      at = put(at, "<tr><td class=\"name\">");
      at = puthtml(at, file->name);
      at = put(at, "</td><td class=\"num size\">");
      at = host::putnumber(at, file->size);
      at = put(at, "</td><td class=\"date\">");
      at = putdate(at, file->date);
      at = file->isnew ? put(at, "</td><td class=\"mark\"><span class=\"new\">new</span></td><td class=\"desc\">")
                       : put(at, "</td><td class=\"mark\"></td><td class=\"desc\">");
      for (size_t i = 0; i < file->description.size(); ++i) {
        if (i) *at++ = '\n';
        at = puthtml(at, file->description[i]);
      }
      return put(at, "</td></tr>\n");
    });
  }
}

void appendfiletable(std::string& out, const std::vector<const sitefile*>& files) {
  out +=
      "<table class=\"files\">\n<thead><tr><th>Name</th><th class=\"num\">Size</th><th>Date</th>"
      "<th>New</th><th>Description</th></tr></thead>\n<tbody>\n";
  appendhtmlrows(out, files);
  out += "</tbody>\n</table>\n";
}

void appendareapage(std::string& out, const sitearea& area) {
  sitetotals sums = totals(area);
  out += pagehead(areatitle(area)) + kNav + "<h1>" + areatitle(area) + "</h1>\n<p>" +
                    plural(sums.files, "file", "files") + ", " + plural(sums.bytes, "byte", "bytes") +
                    ", " + number(sums.newfiles) + " new.</p>\n" + filterbox("files");
  if (area.files.empty()) {
    out += "<p>No files.</p>\n";
  } else {
    std::vector<const sitefile*> files;
    for (const sitefile& file : area.files) files.push_back(&file);
    out += "<section>\n";
    appendfiletable(out, files);
    out += "</section>\n";
  }
  out += kNav;
  out += pagefoot();
}

// The section of new.html of an area that has new files.
void appendnewsection(std::string& out, const sitearea& area, const std::vector<const sitefile*>& files) {
  out += "<section>\n<h2><a href=\"" + areapage(area.number) + "\">" + areatitle(area) + "</a></h2>\n";
  appendfiletable(out, files);
  out += "</section>\n";
}

// The files of an area in files.json.
void appendjsonrows(std::string& out, const sitearea& area) {
  EndWriter rows(out);
  for (size_t f = 0; f < area.files.size(); ++f) {
    const sitefile& file = area.files[f];
    rows.add(rowroom(file), [&file, f](char* at) {
      at = f ? put(at, ",\n  {\"name\": \"") : put(at, "\n  {\"name\": \"");
      at = putjson(at, file.name);
      at = put(at, "\", \"size\": ");
      at = host::putnumber(at, file.size);
      at = put(at, ", \"date\": \"");
      at = putdate(at, file.date);
      at = file.isnew ? put(at, "\", \"new\": true, \"description\": [")
                      : put(at, "\", \"new\": false, \"description\": [");
      for (size_t i = 0; i < file.description.size(); ++i) {
        at = i ? put(at, ", \"") : put(at, "\"");
        at = putjson(at, file.description[i]);
        *at++ = '"';
      }
      return put(at, "]}");
    });
  }
}

// One area's piece of files.json, and whether it is the first.
void appendjsonarea(std::string& out, const sitearea& area, bool first) {
  out += std::string(first ? "\n" : ",\n") + "{\"number\": " + number(area.number) +
                    ", \"name\": \"" + jsonescape(area.name) + "\", \"page\": \"" + areapage(area.number) +
                    "\", \"files\": [";
  appendjsonrows(out, area);
  out += "]}";
}

sitetotals sum(sitetotals a, const sitetotals& b) {
  a.files += b.files;
  a.bytes += b.bytes;
  a.newfiles += b.newfiles;
  return a;
}

}  // namespace

std::string SiteRenderer::jsonhead() const {
  return "{\"version\": 1, \"date\": \"" + isodate(rundate_) + "\",\n\"areas\": [";
}

std::string SiteRenderer::jsontail() const {
  sitetotals all;
  for (const areasummary& area : areas_) all = sum(all, area.sums);
  // The totals come last: they are known once every area is written.
  return "\n],\n\"totals\": {\"files\": " + number(all.files) + ", \"bytes\": " + number(all.bytes) +
         ", \"new\": " + number(all.newfiles) + "}}\n";
}

void SiteRenderer::addarea(const sitearea& area, std::string& pagebytes, std::string& json) {
  // The buffers are used again for every area: a board's pages are many
  // and large, and fresh memory for each would cost more than the writing.
  pagebytes.clear();
  appendareapage(pagebytes, area);
  json.clear();
  appendjsonarea(json, area, areas_.empty());
  areas_.push_back({area.number, area.name, totals(area)});
  std::vector<const sitefile*> fresh;
  for (const sitefile& file : area.files)
    if (file.isnew) fresh.push_back(&file);
  if (fresh.empty()) return;
  appendnewsection(newsections_, area, fresh);
  newcount_ += static_cast<int64_t>(fresh.size());
}

page SiteRenderer::newpage() const {
  std::string out = pagehead("New files") + kNav + "<h1>New files</h1>\n<p>" +
                    plural(newcount_, "new file", "new files") + ", listed on " + isodate(rundate_) +
                    ".</p>\n" + filterbox("files") + newsections_;
  if (newcount_ == 0) out += "<p>No new files.</p>\n";
  out += kNav;
  out += pagefoot();
  return {"new.html", out};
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
  std::string json = renderer.jsonhead();
  std::string pagebytes, piece;
  for (const sitearea& area : board.areas) {
    renderer.addarea(area, pagebytes, piece);
    pages.push_back({areapage(area.number), pagebytes});
    json += piece;
  }
  json += renderer.jsontail();
  pages.push_back(renderer.newpage());
  pages.push_back({"files.json", std::move(json)});
  pages.push_back(renderer.indexpage());
  return pages;
}

}  // namespace web
