// Putting a rendered site into its folder so that a browser never finds half
// of it: every page is first written to a temporary name, and only when all
// are written and on the disk are they renamed over the old pages,
// index.html last. Area
// pages of areas that are no longer listed go after that.
#ifndef VELKARO_WEB_SITEWRITE_H_
#define VELKARO_WEB_SITEWRITE_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/fs.h"
#include "web/site.h"

namespace web {

// Where a page waits, written, for the commit.
std::string stagedpath(const std::string& folder, const std::string& name);

// Writes a site into `folder` as a run goes, area by area, each page to its
// temporary name at once, so that a run holds one area at a time.
class SiteWriter {
 public:
  // `willcreate` hears of every temporary file before it is created.
  SiteWriter(host::Fs& fs, std::string folder, sitedate rundate,
             std::function<void(const std::string& path)> willcreate);
  // Makes the folder if it is missing and begins files.json.
  host::Status begin();
  host::Status addarea(const sitearea& area);
  // Writes the rest of files.json, new.html and the index, and syncs every
  // page to the disk.
  host::Status finish();
  // The staged pages, index.html last.
  const std::vector<std::string>& names() const { return names_; }

 private:
  host::Status stage(const std::string& name, std::string_view bytes);

  host::Fs& fs_;
  std::string folder_;
  SiteRenderer renderer_;
  std::function<void(const std::string& path)> willcreate_;
  std::unique_ptr<host::WritableFile> json_;
  std::vector<std::string> names_;
};

// Renames the staged pages `names` over the old ones, index.html last, then
// removes the area pages that are not among them and temporaries that
// stopped runs left behind. A failed rename leaves the old index and the
// pages not yet renamed, and removes the staged rest.
host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& names);

// Removes the staged pages of a run that does not publish them.
void discardsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& names);

// A whole site written and published at once; on failure its staged pages
// are removed.
host::Status writesite(host::Fs& fs, const std::string& folder, const site& board);

}  // namespace web

#endif  // VELKARO_WEB_SITEWRITE_H_
