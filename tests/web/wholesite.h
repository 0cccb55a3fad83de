// A whole site at once, for the web module's tests and the site fixture:
// the board as data, rendered into its pages in memory, or written into a
// folder through the SiteWriter that runs use and put in place at once,
// without a run's journal.
#ifndef VELKARO_TESTS_WEB_WHOLESITE_H_
#define VELKARO_TESTS_WEB_WHOLESITE_H_

#include <string>
#include <vector>

#include "host/fs.h"
#include "web/site.h"

namespace testutil {

struct site {
  web::sitedate rundate;
  std::vector<web::sitearea> areas;  // the listed areas in listing order
  std::string boardname;             // heads every page; none without
  std::string siteaddress = {};      // where the site is served; none without
};

// One file of the site: its name in the site's folder and its UTF-8 bytes.
struct page {
  std::string name;
  std::string bytes;
};

// Every page of the site, new.html, new.xml and files.json, index.html
// last.
std::vector<page> rendersite(const site& board);

// Writes the site into `folder` and puts it in place; on failure its
// staged pages are removed.
host::Status writesite(host::Fs& fs, const std::string& folder, const site& board);

}  // namespace testutil

#endif  // VELKARO_TESTS_WEB_WHOLESITE_H_
