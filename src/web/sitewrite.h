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

#include "host/fs.h"
#include "web/site.h"

namespace web {

// A file of the site as it is written: under its temporary name, unless the
// file in place holds exactly the same bytes. While the bytes so far are
// those of the file in place nothing is written; at the first that differs,
// what matched is copied from the file in place and the writing goes on.
class SiteFile {
 public:
  // `willcreate` hears of the temporary file before it is created.
  SiteFile(host::Fs& fs, std::string inplace, const std::function<void(const std::string& path)>& willcreate);
  // A temporary file that was not staged by `close` goes with the object.
  ~SiteFile();
  SiteFile(const SiteFile&) = delete;
  SiteFile& operator=(const SiteFile&) = delete;
  host::Status append(std::string_view bytes);
  // Ends the file; `staged` tells whether it differs from the file in place
  // and so waits under its temporary name, `temporary()`.
  host::Status close(bool& staged);
  const std::string& temporary() const { return temporary_; }

 private:
  bool same(std::string_view bytes);
  host::Status diverge();

  host::Fs& fs_;
  std::string inplace_, temporary_;
  const std::function<void(const std::string& path)>& willcreate_;
  std::unique_ptr<host::SequentialFile> old_;  // while the bytes match it
  uint64_t matched_ = 0;
  std::unique_ptr<host::WritableFile> out_;    // once they differ
  bool staged_ = false;
  std::string compared_;
};

// A page that differs from the one in place, waiting under a temporary
// name for the commit.
struct stagedpage {
  std::string name;
  std::string temporary;
};

// Writes a site into `folder` as a run goes, area by area, each page to its
// temporary name at once, so that a run holds one area at a time.
class SiteWriter {
 public:
  // `boardname` heads every page. `written` are the names that runs wrote
  // into the folder (its record): no other name that exists there is
  // replaced. `willcreate` hears of every temporary file before it is
  // created.
  SiteWriter(host::Fs& fs, std::string folder, sitedate rundate, std::string boardname,
             std::set<std::string> written, std::function<void(const std::string& path)> willcreate);
  // Makes the folder if it is missing and begins files.json and new.xml.
  host::Status begin();
  host::Status addarea(const sitearea& area);
  // Writes the rest of files.json, new.html, new.xml, the index and the
  // record of the names written, and syncs every staged page to the disk.
  host::Status finish();
  // Removes the temporary files of a site that is not put in place.
  void discard();

  const std::string& folder() const { return folder_; }
  // The pages that differ from those in place, index.html and the record
  // last, in the order they are put in place.
  const std::vector<stagedpage>& staged() const { return staged_; }
  // The pages that runs wrote and this one no longer has.
  std::vector<std::string> gone() const;
  // Whether an area's folder `dir` is the site's folder, holds it or lies
  // in it: the site would overwrite its uploads, or be listed with them.
  bool overlaps(const std::string& dir);

 private:
  host::Status stage(const std::string& name, const std::function<host::Status(SiteFile& file)>& fill);
  host::Status close(SiteFile& file, const std::string& name);
  host::Status mayreplace(const std::string& name);
  host::Status writenewpage(SiteFile& file);
  host::Status spill(std::string_view newsection);

  host::Fs& fs_;
  std::string folder_;
  SiteRenderer renderer_;
  std::set<std::string> written_;
  std::function<void(const std::string& path)> willcreate_;
  std::unique_ptr<SiteFile> json_, feed_;
  // The sections of new.html, kept on the disk until the page's head,
  // which counts them, can be written.
  std::string newspill_;
  std::unique_ptr<host::WritableFile> newsections_;
  std::vector<std::string> pages_;
  std::vector<stagedpage> staged_;
  std::vector<std::pair<uint64_t, uint64_t>> folderandabove_;
};

// A whole site written and put in place at once, without a journal; on
// failure its staged pages are removed.
host::Status writesite(host::Fs& fs, const std::string& folder, const site& board);

}  // namespace web

#endif  // VELKARO_WEB_SITEWRITE_H_
