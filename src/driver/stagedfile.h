// One output as a run writes it: a temporary file beside it (or, beside a
// device, in the run's own folder), created anew under a name no one can
// guess, written as text as the run goes (or, for a zip copy of a list,
// as a zip), and put in place by the commit or removed with the object
// when the run does not commit.
#ifndef VELKARO_DRIVER_STAGEDFILE_H_
#define VELKARO_DRIVER_STAGEDFILE_H_

#include <functional>
#include <memory>
#include <string>

#include "host/fs.h"
#include "dos/textout.h"
#include "dos/zipcopy.h"

namespace driver {

class StagedFile {
 public:
  explicit StagedFile(host::Fs& fs) : fs_(fs) {}
  ~StagedFile() { discard(); }
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Creates the temporary file of `place` (".NAME.TAG.velkaro-KIND");
  // `willcreate` hears of its name first. `shown` names it in messages,
  // `firstline` is the number of lines before it. With `zipto` every byte
  // written goes to that zip too, and the text can't be written over.
  host::Status create(const std::string& place, const char* kind, const std::string& shown, int64_t firstline,
                      const std::function<void(const std::string&)>& willcreate, dos::ZipCopy* zipto = nullptr);
  // Creates it as `create` does, as a zip of one member named `member`,
  // dated `stamp`, whose bytes go to zip().
  host::Status createzip(const std::string& place, const char* kind, std::string member, dos::dosstamp stamp,
                         const std::function<void(const std::string&)>& willcreate);
  dos::TextOut& text() { return *text_; }
  dos::ZipCopy& zip() { return *zip_; }
  // The name tried, or created.
  const std::string& temporary() const { return temporary_; }
  // Reads what was written, through the file created, never by its name;
  // null where the host could not give a reader, which `create` then said.
  host::SequentialFile* written() { return written_.get(); }
  // Ends the text, or the zip.
  host::Status close();
  // Removes the temporary file where it is still there.
  void discard();

 private:
  host::Fs& fs_;
  std::string temporary_;
  std::unique_ptr<dos::TextOut> text_;
  std::unique_ptr<host::SequentialFile> written_;
  std::unique_ptr<host::WritableFile> zipfile_;
  std::unique_ptr<dos::ZipCopy> zip_;  // writes into zipfile_
};

}  // namespace driver

#endif  // VELKARO_DRIVER_STAGEDFILE_H_
