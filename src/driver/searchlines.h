// The lines a run adds to fdsearch.ctl: the directory of every listed
// area, kept in memory until the commit appends them, so that a run that
// fails adds none.
#ifndef VELKARO_DRIVER_SEARCHLINES_H_
#define VELKARO_DRIVER_SEARCHLINES_H_

#include <optional>
#include <string>

#include "driver/journal.h"
#include "host/fs.h"
#include "dos/textout.h"
#include "listing/passes.h"

namespace driver {

class SearchLines : public listing::SearchControl {
 public:
  SearchLines(host::Fs& fs, std::string path);
  // The directory of a listed area; fails when the file can't be opened
  // (checked once per run).
  host::Status add(const std::string& directory) override;
  const std::string& hostpath() const override { return path_; }
  // Whether the run has lines for the file, even none but empty ones: then
  // the commit appends to it.
  bool added() const { return added_; }
  // Appends the lines to the file as it was (`before`), a final Ctrl-Z
  // taken away first.
  host::Status appendto(const appendedfile& before);
  // Sends the lines from here on to `file`, which replaces the file in the
  // commit, in place of appending them.
  void into(dos::TextOut& file) { out_ = &file; }

 private:
  host::Fs& fs_;
  std::string path_;
  std::string text_;
  dos::TextOut lines_;
  dos::TextOut* out_ = &lines_;
  std::optional<host::Status> writable_;
  bool added_ = false;
};

}  // namespace driver

#endif  // VELKARO_DRIVER_SEARCHLINES_H_
