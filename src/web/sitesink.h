// The site's ear on the listing: as an area sink it takes each area from
// the listing's entries as they are written (the name as the area's header
// shows it, what each entry shows, the link to each file where its drive's
// folder is served) and hands it to the site's writer.
#ifndef VELKARO_WEB_SITESINK_H_
#define VELKARO_WEB_SITESINK_H_

#include <string>
#include <string_view>
#include <vector>

#include "entries/areablock.h"
#include "host/fs.h"
#include "web/address.h"
#include "web/site.h"
#include "web/sitewrite.h"

namespace web {

class SiteSink : public entries::AreaSink {
 public:
  // `writer` has begun, so that its `folder` is there; both must outlive
  // the object.
  SiteSink(host::Fs& fs, SiteWriter& writer, std::string folder, siteaddresses addresses);

  bool overlaps(const std::string& directory) override;
  void beginarea(int areanumber, const std::string& name, const std::string& dospath,
                 std::string_view folder) override;
  void entry(const entries::fileentry& file, bool isnew, const std::vector<std::string_view>& lines) override;
  host::Status endarea() override;

 private:
  host::Fs& fs_;
  SiteWriter& writer_;
  std::string folder_;
  siteaddresses addresses_;
  std::vector<host::fileid> folderandabove_;
  // The area the sink is given, used again for every area, and so are its
  // files, so that their lists of lines keep their room (make bench: the
  // board of 120,000 files with the web site).
  sitearea area_;
  size_t filecount_ = 0;
  std::string areaaddress_;  // of the area's folder; empty where it is not served
};

}  // namespace web

#endif  // VELKARO_WEB_SITESINK_H_
