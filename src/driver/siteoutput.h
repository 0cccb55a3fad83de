// The web site of a run: its folder, which a run writes in only when it is
// the site's, made when it is missing and taken away again by a run that
// made it and fails, and the writer that stages the site's pages for the
// commit.
#ifndef VELKARO_DRIVER_SITEOUTPUT_H_
#define VELKARO_DRIVER_SITEOUTPUT_H_

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "driver/journal.h"
#include "driver/outputfiles.h"
#include "host/console.h"
#include "host/fs.h"
#include "web/sitesink.h"
#include "web/sitewrite.h"

namespace driver {

// As the journal's source of the site's pages, it makes each page's names
// when the journal needs them.
class SiteOutput : private replacedsource {
 public:
  // `folder` is the site's, if there is a site; it must outlive the object.
  SiteOutput(host::Fs& fs, const std::optional<outputfile>& folder) : fs_(fs), folder_(folder) {}
  // Refuses a folder that is not the site's, and makes it when missing.
  std::optional<runfailure> check();
  // Begins the site of the day; `willcreate` hears of every temporary file
  // before it is created.
  std::optional<runfailure> start(host::Clock& clock, const std::string& boardname,
                                  const web::siteaddresses& addresses,
                                  std::function<void(const std::string&)> willcreate);
  // The site's writer once started; null without a site.
  web::SiteWriter* writer() { return writer_ ? &*writer_ : nullptr; }
  // What hears the listing's areas for the site once started; null
  // without a site.
  entries::AreaSink* sink() { return sink_ ? &*sink_ : nullptr; }
  // Adds the pages the commit puts in place to `record`, and those of areas
  // no longer listed, which go last, after the index that linked to them;
  // `record` must not outlive the object.
  void journal(driver::journal& record);
  // Whether this run made the folder, which is then removed after the
  // locks are let go by `removefolder`, where it holds nothing but its
  // lock: a run started in the wrong folder leaves none behind.
  bool madefolder() const { return !made_.empty(); }
  void removefolder();

 private:
  size_t size() const override;
  replacedfile at(size_t index) const override;

  host::Fs& fs_;
  const std::optional<outputfile>& folder_;
  std::set<std::string> written_;  // the names runs wrote into the folder
  std::vector<std::string> made_;  // the folders this run made, the site's first
  std::optional<web::SiteWriter> writer_;
  std::optional<web::SiteSink> sink_;
  // For the journal: the pages no longer listed, and the tags of the
  // backups, of the staged pages and then of those, empty where no file is
  // there to keep.
  std::vector<std::string> gone_, backuptags_;
};

}  // namespace driver

#endif  // VELKARO_DRIVER_SITEOUTPUT_H_
