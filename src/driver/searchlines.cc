/*
 * Gathers directory lines in memory, or sends them to the output set with into(), and appends the
 * gathered text to the search file in appendto().
 */
#include "driver/searchlines.h"

#include "host/memoryfile.h"

namespace driver {

// text_ is declared before lines_, so it exists when the memory file takes its address and is
// destroyed after it.
SearchLines::SearchLines(host::Fs& fs, std::string path)
    : fs_(fs), path_(std::move(path)), lines_(std::make_unique<host::MemoryFile>(&text_), "fdsearch.ctl") {}

host::Status SearchLines::add(const std::string& directory) {
  if (!writable_) writable_ = fs_.canwrite(path_);
  if (!writable_->ok) return *writable_;
  if (!directory.empty()) out_->write(directory + "\n");
  added_ = true;
  return {};
}

host::Status SearchLines::appendto(const appendedfile& before) {
  // Held in memory: nothing to fail.
  static_cast<void>(lines_.flush());
  host::Status status;
  auto file = fs_.openwrite(path_, host::OpenMode::keep, &status);
  if (!file) return status;
  if (before.ctrlzlast) status = file->truncate(file->size() - 1);
  if (status.ok) status = file->append(text_);
  return host::syncandclose(*file, std::move(status));
}

}  // namespace driver
