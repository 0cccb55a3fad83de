#include "tests/testutil.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "areas/arearec.h"
#include "driver/journal.h"
#include "driver/run.h"
#include "entries/description.h"
#include "tests/memfs.h"
#ifdef _WIN32
#include "host/winapi.h"
#else
#include <pthread.h>
#include <signal.h>
#endif

namespace testutil {

namespace {

#ifndef _WIN32
// What a run changes of the process's signals and leaves so, as the
// program, which ends with the run, may: the stop signals stay blocked
// once its commit has begun, and SIGXFSZ stays ignored. A run in the
// tests' process gives both back, so that no test finds what an earlier
// one left.
class KeptSignals {
 public:
  KeptSignals() {
    // With a null new set, this call changes nothing and just reads out the mask.
    pthread_sigmask(SIG_BLOCK, nullptr, &mask_);
    sigaction(SIGXFSZ, nullptr, &filesize_);
  }
  ~KeptSignals() {
    sigaction(SIGXFSZ, &filesize_, nullptr);
    // A signal that is still pending can be delivered as soon as the old mask lets it through.
    pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  KeptSignals(const KeptSignals&) = delete;
  KeptSignals& operator=(const KeptSignals&) = delete;

 private:
  sigset_t mask_;
  struct sigaction filesize_ {};
};
#endif

}  // namespace

std::filesystem::path hostpath(const std::string& path) {
#ifdef _WIN32
  return std::filesystem::path(host::widen(path));
#else
  return std::filesystem::path(path);
#endif
}

TempDir::TempDir() {
  std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    std::filesystem::path candidate = base / ("velkaro-test-" + std::to_string(random()));
    // create_directory gives false when the name is already there, and the loop then draws
    // another, up to 100 times.
    if (std::filesystem::create_directory(candidate)) path_ = candidate.generic_string();
  }
  if (path_.empty()) throw std::runtime_error("no temporary folder in " + base.string());
}

TempDir::~TempDir() {
  // With an error code, remove_all reports a failure there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(hostpath(path_), ignored);
}

std::string TempDir::at(std::string_view name) const { return path_ + "/" + std::string(name); }

void makedirs(const std::string& path) { std::filesystem::create_directories(hostpath(path)); }

void writefile(const std::string& path, std::string_view bytes) {
  std::filesystem::path p = hostpath(path);
  // A bare name such as "f.txt" has no parent path, so there is nothing to make.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readfile(const std::string& path) {
  std::ifstream in(hostpath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  // An empty file inserts nothing and sets text's failbit, but str() still gives the empty string.
  text << in.rdbuf();
  return text.str();
}

void settime(const std::string& path, std::time_t when) {
  auto time = std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when));
  std::filesystem::last_write_time(hostpath(path), time);
}

std::time_t localnoon(int year, int month, int day) {
  std::tm parts{};
  // tm counts years from 1900 and months from 0: March 5, 2024 becomes 124, 2 and 5. The -1 below
  // lets mktime find out whether daylight saving time holds on that day.
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = 12;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

std::string arearecord(std::string_view name, std::string_view listpath,
                       std::string_view filepath, uint16_t level, uint32_t flags) {
  areas::arearec area;
  area.name = name;
  area.listpath = listpath;
  area.filepath = filepath;
  area.level = level;
  area.flags = flags;
  return areas::encodearea(area);
}

// Five bytes in chunks of 2 come as 2, 2 and 1; the next read gives 0 with success, or EIO with
// failatend_. A chunk_ of 0 would look like the end at once.
host::Status ChunkedFile::read(char* buf, size_t n, size_t& got) {
  got = 0;
  if (failatend_ && at_ == data_.size()) return host::Status::fromerrno(EIO);
  got = std::min({n, data_.size() - at_, chunk_});
  std::copy_n(data_.data() + at_, got, buf);
  at_ += got;
  return {};
}

// The views point into text, which must outlive them. "a\r\nb" gives "a\r" and "b", "a\n" gives
// one line, and an empty text gives none.
std::vector<std::string_view> splitlines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The old folder is saved before the change. The working directory belongs to the whole process,
// so other threads see the change too.
InDir::InDir(const std::string& dir) : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(hostpath(dir));
}

InDir::~InDir() { std::filesystem::current_path(previous_); }

std::string formatjournal(const driver::journal& record) {
  MemFs fs;
  std::unique_ptr<host::FileLock> held;
  host::Status status = driver::writejournal(fs, "/journal", record, held);
  if (!status.ok) throw std::runtime_error("journal not written: " + status.error);
  return fs.readfile("/journal");
}

void loadtext(entries::descfile& desc, std::string raw) {
  MemFs fs;
  fs.writefile("/FILES.BBS", raw);
  desc.load(fs, "/FILES.BBS");
}

int runprogram(const std::string& dir, host::Fs& fs, host::Console& console, host::CivilDate today,
               const std::vector<std::string>& args) {
#ifndef _WIN32
  // Declared first so that it is destroyed last, after the working directory is back and the run
  // has returned.
  KeptSignals kept;
#endif
  std::optional<InDir> here;
  if (!dir.empty()) here.emplace(dir);
  testutil::FixedClock clock(today);
  driver::hostservices services{fs, console, clock};
  return driver::run(args, services);
}

}  // namespace testutil
