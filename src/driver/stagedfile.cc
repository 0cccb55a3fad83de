#include "driver/stagedfile.h"
#include "host/runnames.h"

namespace driver {

host::Status StagedFile::create(const std::string& place, const char* kind, const std::string& shown,
                                int64_t firstline, const std::function<void(const std::string&)>& willcreate) {
  host::Status status;
  auto file = host::createunique(fs_, host::sideprefix(place), host::sidesuffix(kind), willcreate, temporary_, &status);
  if (file) text_ = std::make_unique<dos::TextOut>(std::move(file), shown, firstline);
  return status;
}

host::Status StagedFile::createzip(const std::string& place, const char* kind, std::string member,
                                   dos::dosstamp stamp, const std::function<void(const std::string&)>& willcreate) {
  host::Status status;
  zipfile_ = host::createunique(fs_, host::sideprefix(place), host::sidesuffix(kind), willcreate, temporary_, &status);
  if (zipfile_) zip_ = std::make_unique<dos::ZipCopy>(*zipfile_, std::move(member), stamp);
  return status;
}

host::Status StagedFile::close() {
  if (text_) return text_->close();
  host::Status status = zip_->finish();
  host::Status closed = zipfile_->close();
  return status.ok ? closed : status;
}

void StagedFile::discard() {
  // Renamed into place, it is no longer there under this name; one that
  // stays is a leftover that the next run removes.
  if (!temporary_.empty()) fs_.removeowned({temporary_});
  temporary_.clear();
}

}  // namespace driver
