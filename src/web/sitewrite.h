// Writing a site into its folder so that a browser never finds half of it:
// every page that differs from the one in place is written under a
// temporary name as the run goes, and put in place by the run's commit,
// index.html last. A page that holds exactly the bytes it would get is left
// as it is: a run that changes nothing on the board writes nothing, and the
// pages keep their times, which is what web caches and mirrors go by.
#ifndef VELKARO_WEB_SITEWRITE_H_
#define VELKARO_WEB_SITEWRITE_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "entries/areablock.h"
#include "host/fs.h"
#include "web/address.h"
#include "web/site.h"

namespace web {

// A page of the site as it is written, compared with the one in place
// (sitewrite.cc).
class PageDraft;

// A page that differs from the one in place, waiting under a temporary
// name for the commit. Only the tag of that name is kept, short enough to
// need no room of its own: the rest follows from the page's name, and a
// site of thousands of pages would hold each path once more (make bench:
// the 30,000 areas with the web site, its peak memory).
struct stagedpage {
  std::string name;
  std::string tag;
};

// Writes a site into `folder` as a run goes, area by area, each page to its
// temporary name at once, so that a run holds one area at a time (a
// `SiteSink` hands it the areas of the listing as they are written; make
// bench: the 30,000 areas with the web site, its peak memory).
class SiteWriter {
 public:
  // `boardname` heads every page. `written` are the names that runs wrote
  // into the folder (its record): no other name that exists there is
  // replaced. `willcreate` hears of every temporary file before it is
  // created. `addresses` are where the site and the drives' folders are
  // served, for the links to the files and the feed's.
  SiteWriter(host::Fs& fs, std::string folder, sitedate rundate, std::string boardname,
             std::set<std::string> written, std::function<void(const std::string& path)> willcreate,
             siteaddresses addresses = {});
  ~SiteWriter();
  SiteWriter(const SiteWriter&) = delete;
  SiteWriter& operator=(const SiteWriter&) = delete;
  // Makes the folder if it is missing and begins files.json and new.xml.
  host::Status begin();
  host::Status addarea(const sitearea& area);
  // Writes the rest of files.json, new.html, new.xml, the index and the
  // record of the names written.
  host::Status finish();
  // Removes the temporary files of a site that is not put in place.
  void discard();

  // The pages that differ from those in place, index.html and the record
  // last, in the order they are put in place.
  const std::vector<stagedpage>& staged() const { return staged_; }
  // The temporary name `page` waits under.
  std::string temporary(const stagedpage& page) const;
  // Calls `take` with the temporary names of the staged pages, a bounded
  // number at a time; stops at the first call that fails.
  host::Status eachtemporaries(const std::function<host::Status(const std::vector<std::string>&)>& take) const;
  // The pages that runs wrote and this one no longer has.
  std::vector<std::string> gone() const;

 private:
  host::Status stage(const std::string& name, const std::function<host::Status(PageDraft& file)>& fill);
  host::Status close(PageDraft& file, const std::string& name);
  host::Status writenewpage(PageDraft& file);

  host::Fs& fs_;
  std::string folder_;
  SiteRenderer renderer_;
  std::set<std::string> written_;
  std::function<void(const std::string& path)> willcreate_;
  std::unique_ptr<PageDraft> json_, feed_;
  // The sections of new.html, kept on the disk until the page's head,
  // which counts them, can be written.
  std::string newspill_;
  std::unique_ptr<host::WritableFile> newsections_;
  std::unique_ptr<host::SequentialFile> newread_;  // reads them back, never by their name
  std::vector<std::string> pages_;
  std::vector<stagedpage> staged_;
};

}  // namespace web

#endif  // VELKARO_WEB_SITEWRITE_H_
