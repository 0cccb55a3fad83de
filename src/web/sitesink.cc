/*
 * Gathers one area at a time into a sitearea that is used again: beginarea sets its head and the
 * count, entry fills the next slot, and endarea cuts off the unused slots and passes the area to
 * the writer. The calls must come in that order, since beginarea alone resets the count.
 */
#include "web/sitesink.h"

#include <algorithm>

#include "web/address.h"

namespace web {

SiteSink::SiteSink(host::Fs& fs, SiteWriter& writer, std::string folder, siteaddresses addresses)
    : fs_(fs), writer_(writer), folder_(std::move(folder)), addresses_(std::move(addresses)) {
  // Climbs until folderof gives back its own argument, which is the top.
  for (std::string above = folder_;; above = host::folderof(above)) {
    if (auto id = fs_.identity(above)) folderandabove_.push_back(*id);
    if (host::folderof(above) == above) break;
  }
}

// Identities find the site's folder or one above it under whatever name; the path's prefix finds
// one below it. The slash at its end keeps /site2 from counting as inside /site.
bool SiteSink::overlaps(const std::string& directory) {
  auto id = fs_.identity(directory);
  if (id && std::find(folderandabove_.begin(), folderandabove_.end(), *id) != folderandabove_.end()) return true;
  // The folder's path is resolved; so must the area's be to compare them.
  std::string inside = folder_.ends_with('/') ? folder_ : folder_ + "/";
  return fs_.resolve(directory).starts_with(inside);
}

void SiteSink::beginarea(int areanumber, const std::string& name, const std::string& dospath,
                           std::string_view folder) {
  area_.number = areanumber;
  areaaddress_ = areafolderaddress(addresses_, dospath, folder);
  area_.name = name;
  // As the area's header in the listing shows it.
  std::replace(area_.name.begin(), area_.name.end(), '_', ' ');
  filecount_ = 0;
}

void SiteSink::entry(const entries::fileentry& file, bool isnew, const std::vector<std::string_view>& lines) {
  if (filecount_ == area_.files.size()) area_.files.emplace_back();
  sitefile& shown = area_.files[filecount_++];
  entries::packeddate date = entries::unpackdate(file.date);
  shown.name = file.name;
  shown.size = file.size;
  shown.date = {date.year1900 + 1900, date.month, date.day};
  shown.isnew = isnew;
  shown.description.assign(lines.begin(), lines.end());
  // The slot may still hold the link of an earlier area's file.
  shown.url.clear();
  if (!areaaddress_.empty()) shown.url = fileaddress(areaaddress_, file.name);
}

host::Status SiteSink::endarea() {
  area_.files.resize(filecount_);
  return writer_.addarea(area_);
}

}  // namespace web
