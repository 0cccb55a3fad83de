// Helpers for the tests, many of which work on real files in a fresh
// temporary folder, and for the fuzz targets: nothing here needs a test
// framework.
#ifndef VELKARO_TESTS_TESTUTIL_H_
#define VELKARO_TESTS_TESTUTIL_H_

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/console.h"
#include "host/fs.h"

namespace driver {
struct journal;
}
namespace entries {
class descfile;
}

namespace testutil {

// Keeps what was written, in code page 437; as a log keeps it unless made
// to stand for a terminal.
class CapturingConsole : public host::Console {
 public:
  explicit CapturingConsole(bool terminal = false) : terminal_(terminal) {}
  void write(std::string_view text) override { text_.append(text); }
  bool terminal() const override { return terminal_; }
  const std::string& text() const { return text_; }

 private:
  bool terminal_;
  std::string text_;
};

class FixedClock : public host::Clock {
 public:
  explicit FixedClock(host::CivilDate date) : date_(date) {}
  host::CivilDate todayutc() override { return date_; }

 private:
  host::CivilDate date_;
};

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // `name` relative to the folder.
  std::string at(std::string_view name) const;

 private:
  std::string path_;
};

// A host path of the program (code page 437 on Windows) for the standard
// library.
std::filesystem::path hostpath(const std::string& path);

// Writes `bytes` to `path`, making the folders above it.
void writefile(const std::string& path, std::string_view bytes);
std::string readfile(const std::string& path);
void makedirs(const std::string& path);
// Sets a file's modification time.
void settime(const std::string& path, std::time_t when);
// A time at noon, local time, on the given day.
std::time_t localnoon(int year, int month, int day);

// An area record of 266 bytes.
std::string arearecord(std::string_view name, std::string_view listpath,
                       std::string_view filepath, uint16_t level, uint32_t flags);

// A file read in small pieces, as a pipe or a slow disk may give it.
class ChunkedFile : public host::SequentialFile {
 public:
  // With `failatend`, the read after the last byte fails with an I/O error
  // instead of giving the end of the file.
  ChunkedFile(std::string data, size_t chunk, bool failatend = false)
      : data_(std::move(data)), chunk_(chunk), failatend_(failatend) {}
  host::Status read(char* buf, size_t n, size_t& got) override;

 private:
  std::string data_;
  size_t chunk_;
  bool failatend_;
  size_t at_ = 0;
};

// The lines of `text` without their line feeds; a last line without one
// counts too.
std::vector<std::string_view> splitlines(std::string_view text);

// Runs `fn` with the working directory set to `dir`.
class InDir {
 public:
  explicit InDir(const std::string& dir);
  ~InDir();

 private:
  std::filesystem::path previous_;
};

// The text of the journal that driver::writejournal writes for `record`.
std::string formatjournal(const driver::journal& record);

// Loads `raw` into `desc` as if it were read from a description file.
void loadtext(entries::descfile& desc, std::string raw);

// Runs the program in this process on the board in `dir`, which is the
// working directory meanwhile, with the clock fixed at `today`; an empty
// `dir` leaves the working directory alone, for a board in memory.
int runprogram(const std::string& dir, host::Fs& fs, host::Console& console, host::CivilDate today,
               const std::vector<std::string>& args);

}  // namespace testutil

#endif  // VELKARO_TESTS_TESTUTIL_H_
