// Putting a rendered site into its folder so that a browser never finds half
// of it: every page is first written to a temporary name, and only when all
// are written and on the disk are they renamed over the old pages,
// index.html last. Area pages of areas that are no longer listed go after
// that. A page that holds exactly the bytes it would get is left as it is:
// a run that changes nothing on the board writes nothing, and the pages
// keep their times, which is what web caches and mirrors go by.
#ifndef VELKARO_WEB_SITEWRITE_H_
#define VELKARO_WEB_SITEWRITE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/fs.h"
#include "web/site.h"

namespace web {

// Where a page waits, written, for the commit.
std::string stagedpath(const std::string& folder, const std::string& name);

// A file of the site as it is written: under its temporary name, unless the
// file in place holds exactly the same bytes. While the bytes so far are
// those of the file in place nothing is written; at the first that differs,
// what matched is copied from the file in place and the writing goes on.
class SiteFile {
 public:
  // `willcreate` hears of the temporary file before it is created.
  SiteFile(host::Fs& fs, std::string inplace, std::string temporary,
           const std::function<void(const std::string& path)>& willcreate);
  host::Status append(std::string_view bytes);
  // Ends the file; `staged` tells whether it differs from the file in place
  // and so waits under its temporary name.
  host::Status close(bool& staged);

 private:
  bool same(std::string_view bytes);
  host::Status diverge();

  host::Fs& fs_;
  std::string inplace_, temporary_;
  const std::function<void(const std::string& path)>& willcreate_;
  std::unique_ptr<host::SequentialFile> old_;  // while the bytes match it
  uint64_t matched_ = 0;
  std::unique_ptr<host::WritableFile> out_;    // once they differ
  std::string compared_;
};

// Writes a site into `folder` as a run goes, area by area, each page to its
// temporary name at once, so that a run holds one area at a time.
class SiteWriter {
 public:
  // `willcreate` hears of every temporary file before it is created;
  // `boardname` heads every page.
  SiteWriter(host::Fs& fs, std::string folder, sitedate rundate, std::string boardname,
             std::function<void(const std::string& path)> willcreate);
  // Makes the folder if it is missing and begins files.json.
  host::Status begin();
  host::Status addarea(const sitearea& area);
  // Writes the rest of files.json, new.html, new.xml and the index, and syncs every
  // staged page to the disk.
  host::Status finish();
  // Every page of the site, index.html last.
  const std::vector<std::string>& pages() const { return pages_; }
  // The pages that differ from those in place, staged under temporary names.
  const std::vector<std::string>& staged() const { return staged_; }

 private:
  host::Status stage(const std::string& name, std::string_view bytes);
  host::Status close(SiteFile& file, const std::string& name);

  host::Fs& fs_;
  std::string folder_;
  SiteRenderer renderer_;
  std::function<void(const std::string& path)> willcreate_;
  std::unique_ptr<SiteFile> json_;
  std::vector<std::string> pages_, staged_;
};

// Renames the `staged` pages over the old ones, index.html last, then
// removes the area pages that are not among the site's `pages` and
// temporaries that stopped runs left behind. A failed rename leaves the old
// index and the pages not yet renamed, and removes the staged rest.
host::Status publishsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& staged,
                         const std::vector<std::string>& pages);

// Removes whatever of the `pages` a run that does not publish them staged.
void discardsite(host::Fs& fs, const std::string& folder, const std::vector<std::string>& pages);

// A whole site written and published at once; on failure its staged pages
// are removed.
host::Status writesite(host::Fs& fs, const std::string& folder, const site& board);

}  // namespace web

#endif  // VELKARO_WEB_SITEWRITE_H_
