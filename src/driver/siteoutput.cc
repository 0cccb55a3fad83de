#include "driver/siteoutput.h"

#include "web/sitefolder.h"
#include "host/runnames.h"

namespace driver {

std::optional<runfailure> SiteOutput::check() {
  // Checked before the lock is made there, so that a folder that is not
  // the site's gets nothing, and again under the lock, where the record
  // can't change any more.
  if (!folder_) return std::nullopt;
  web::sitefolder found = web::readsitefolder(fs_, folder_->path);
  if (!found.owner.empty())
    return runfailure{runfailure::kind::othersite, folder_->shown, folder_->path, found.why, found.owner};
  if (!found.ok())
    return runfailure{runfailure::kind::notsite, folder_->shown, folder_->path + "/" + found.refused, found.why,
                      found.refused};
  written_ = std::move(found.written);
  // The folders about to be made, the site's first, for a run that fails
  // to take away again.
  for (std::string missing = folder_->path; fs_.kind(missing) == host::FileKind::missing;) {
    made_.push_back(missing);
    std::string above = host::folderof(missing);
    if (above == missing) break;
    missing = std::move(above);
  }
  host::Status status = fs_.makefolders(folder_->path);
  if (status.ok) return std::nullopt;
  return cannotopen(*folder_, folder_->path, status);
}

std::optional<runfailure> SiteOutput::start(host::Clock& clock, const std::string& boardname,
                                            const web::siteaddresses& addresses,
                                            std::function<void(const std::string&)> willcreate) {
  if (!folder_) return std::nullopt;
  host::CivilDate today = clock.todayutc();
  writer_.emplace(fs_, folder_->path, web::sitedate{today.year1900 + 1900, today.month0 + 1, today.mday}, boardname,
                  std::move(written_), std::move(willcreate), addresses);
  host::Status status = writer_->begin();
  if (status.ok) {
    sink_.emplace(fs_, *writer_, folder_->path, addresses);
    return std::nullopt;
  }
  return cannotopen(*folder_, folder_->path, status);
}

void SiteOutput::journal(driver::journal& record) {
  if (!writer_) return;
  gone_ = writer_->gone();
  backuptags_.clear();
  backuptags_.reserve(writer_->staged().size() + gone_.size());
  for (const web::stagedpage& page : writer_->staged())
    backuptags_.push_back(fs_.kind(folder_->path + "/" + page.name) == host::FileKind::regular ? fs_.uniquetag()
                                                                                                 : "");
  for (size_t i = 0; i < gone_.size(); ++i) backuptags_.push_back(fs_.uniquetag());
  record.more = this;
}

size_t SiteOutput::size() const { return backuptags_.size(); }

replacedfile SiteOutput::at(size_t index) const {
  const std::vector<web::stagedpage>& staged = writer_->staged();
  bool gone = index >= staged.size();
  std::string target = folder_->path + "/" + (gone ? gone_[index - staged.size()] : staged[index].name);
  std::string backup = backuptags_[index].empty() ? "" : host::backupname(target, backuptags_[index]);
  return {std::move(target), gone ? "" : writer_->temporary(staged[index]), std::move(backup)};
}

void SiteOutput::removefolder() {
  std::string lockfile = folder_->path + "/" + host::kLockName;
  // The run has failed already; what can't be removed only stays.
  if (fs_.isownedfile(lockfile) && fs_.listnames(folder_->path).size() == 1)
    static_cast<void>(fs_.remove(lockfile));
  // Not empty, it stays: what is in it is someone's; and so does every
  // folder above it.
  for (const std::string& folder : made_)
    if (!fs_.removefolder(folder).ok) break;
}

}  // namespace driver
