// A run adds its whole part to the outputs or nothing. The listing's part,
// the new-files list and DUPELST.TXT are written to temporary files beside
// the outputs, the lines for fdsearch.ctl are kept in memory, and only at
// the end of the run is everything put in place: the part appended to the
// listing and the lines to fdsearch.ctl (both flushed to the disk, under a
// journal that lets the next run undo a half-done commit), then the two
// lists renamed over the old ones.
#ifndef VELKARO_DRIVER_STAGING_H_
#define VELKARO_DRIVER_STAGING_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/fs.h"
#include "host/textin.h"

namespace driver {

struct outputpaths {
  std::string listing;  // host paths
  std::string newfiles;
  std::string catalogue;
  std::string searchcontrol;
};

class Staging {
 public:
  Staging(host::Fs& fs, outputpaths paths);

  // Undoes the half-done append of a run that was killed while it put its
  // part in place, and removes the temporary files that killed runs left.
  void recover();

  // Temporary files for the listing's part, the new-files list and
  // DUPELST.TXT; nullptr (with the reason) when one can't be created.
  std::unique_ptr<host::WritableFile> stagepart(host::Status* status);
  std::unique_ptr<host::WritableFile> stagenewfiles(host::Status* status);
  std::unique_ptr<host::WritableFile> stagecatalogue(host::Status* status);

  // Puts everything in place. `listing` is the listing opened at the start
  // of the run (closed here) and `tail` what was found at its end then. On failure the
  // listing and fdsearch.ctl are as they were; the result names the file.
  struct failure {
    std::string file;
    host::Status status;
  };
  std::optional<failure> commit(host::WritableFile& listing, const host::TextTail& tail,
                                const std::optional<std::string>& searchlines);

  // Removes the temporary files.
  void discard();
  const std::vector<std::string>& temporaries() const { return temporaries_; }

 private:
  std::string temporaryfor(const std::string& target, const char* suffix);
  std::unique_ptr<host::WritableFile> stage(const std::string& target, const char* suffix,
                                            std::string& temporary, host::Status* status);
  host::Status putinplace(const std::string& temporary, const std::string& target);
  host::Status appendfile(const std::string& from, host::WritableFile& to);
  std::string journalpath() const;
  std::string backupof(const std::string& list);
  void rollback(const std::string& journal);

  host::Fs& fs_;
  outputpaths paths_;
  std::string part_, newfiles_, catalogue_;
  std::vector<std::string> temporaries_;
};

// Whether two host paths name one file: the same file where both exist,
// otherwise the same folder and the same name but for letter case.
bool samefile(host::Fs& fs, const std::string& a, const std::string& b);

}  // namespace driver

#endif  // VELKARO_DRIVER_STAGING_H_
