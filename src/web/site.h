// The static web site of the file list: what the listing shows of every
// listed area, rendered as stand-alone HTML pages and files.json. Texts stay
// in code page 437, as the board has them, until the pages are rendered.
#ifndef VELKARO_WEB_SITE_H_
#define VELKARO_WEB_SITE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace web {

struct sitedate {
  int year = 1980;  // the calendar year
  int month = 1;    // 1 to 12, as a packed date holds it (0 and 13 to 15 too)
  int day = 1;
};

struct sitefile {
  std::string name;
  int64_t size = 0;
  sitedate date;
  bool isnew = false;
  // The description lines as the listing's entry shows them, without the
  // indentation of continuation lines; the lost text where there is none.
  // Views: the texts stay where the listing has them until the area is
  // rendered.
  std::vector<std::string_view> description;
};

struct sitearea {
  int number = 0;
  std::string name;              // as the area's header in the listing shows it
  std::vector<sitefile> files;   // in listing order
};

struct site {
  sitedate rundate;
  std::vector<sitearea> areas;  // the listed areas in listing order
};

struct sitetotals {
  int64_t files = 0;
  int64_t bytes = 0;
  int64_t newfiles = 0;
};

sitetotals totals(const sitearea& area);

// One file of the site: its name in the site's folder and its UTF-8 bytes.
struct page {
  std::string name;
  std::string bytes;
};

// The page name of an area: it comes from the number alone, so nothing from
// the board ever names a page or a link target.
std::string areapage(int number);

// Renders a site area by area, so that a run holds one area at a time:
// each area's page, its piece of files.json and its section of new.html at
// once, new.html and the index at the end from the little they need (the
// sections of the new files, the areas' totals).
class SiteRenderer {
 public:
  explicit SiteRenderer(sitedate rundate) : rundate_(rundate) {}
  // files.json before its first area's piece, and after the last one.
  std::string jsonhead() const;
  std::string jsontail() const;
  // The area's page (named by areapage) into `pagebytes` and its piece of
  // files.json into `json`, both replaced.
  void addarea(const sitearea& area, std::string& pagebytes, std::string& json);
  page newpage() const;
  page indexpage() const;

 private:
  struct areasummary {
    int number;
    std::string name;
    sitetotals sums;
  };
  sitedate rundate_;
  std::vector<areasummary> areas_;
  std::string newsections_;  // of the areas with new files
  int64_t newcount_ = 0;
};

// Every page of the site and files.json, index.html last.
std::vector<page> rendersite(const site& board);

}  // namespace web

#endif  // VELKARO_WEB_SITE_H_
