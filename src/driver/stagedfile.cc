#include "driver/stagedfile.h"
#include "host/runnames.h"

namespace driver {

namespace {

// A list's file whose bytes go to its zip copy as they are written. What
// has gone to the zip can't be changed, so the text is written in order.
class ZippedFile : public host::WritableFile {
 public:
  ZippedFile(std::unique_ptr<host::WritableFile> file, dos::ZipCopy& zip) : file_(std::move(file)), zip_(zip) {}
  host::Status append(std::string_view data) override {
    host::Status status = file_->append(data);
    return status.ok ? zip_.add(data) : status;
  }
  host::Status writeat(uint64_t, std::string_view) override { return inorder(); }
  host::Status truncate(uint64_t) override { return inorder(); }
  host::Status sync() override { return file_->sync(); }
  host::Status close() override { return file_->close(); }
  uint64_t size() const override { return file_->size(); }
  void startsync() override { file_->startsync(); }

 private:
  static host::Status inorder() {
    return host::Status::failure("a list zipped as it is written can't be written over");
  }

  std::unique_ptr<host::WritableFile> file_;
  dos::ZipCopy& zip_;
};

}  // namespace

host::Status StagedFile::create(const std::string& place, const char* kind, const std::string& shown,
                                int64_t firstline, const std::function<void(const std::string&)>& willcreate,
                                dos::ZipCopy* zipto) {
  host::Status status;
  std::unique_ptr<host::WritableFile> file =
      host::createunique(fs_, host::sideprefix(place), host::sidesuffix(kind), willcreate, temporary_, &status);
  if (file) written_ = file->readback(&status);
  if (written_ && zipto) file = std::make_unique<ZippedFile>(std::move(file), *zipto);
  if (written_) text_ = std::make_unique<dos::TextOut>(std::move(file), shown, firstline);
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
  return host::closeafter(*zipfile_, zip_->finish());
}

void StagedFile::discard() {
  // Renamed into place, it is no longer there under this name; one that
  // stays is a leftover that the next run removes.
  if (!temporary_.empty()) fs_.removeowned({temporary_});
  temporary_.clear();
}

}  // namespace driver
