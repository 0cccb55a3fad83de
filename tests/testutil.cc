#include "tests/testutil.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "areas/arearec.h"

namespace testutil {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velkaro-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::at(std::string_view name) const { return path_ + "/" + std::string(name); }

void makedirs(const std::string& path) { std::filesystem::create_directories(path); }

void writefile(const std::string& path, std::string_view bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readfile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void settime(const std::string& path, std::time_t when) {
  struct utimbuf times {when, when};
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed on " + path);
}

std::time_t localnoon(int year, int month, int day) {
  std::tm parts{};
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

long ChunkedFile::read(char* buf, size_t n) {
  if (failatend_ && at_ == data_.size()) return -1;
  size_t take = std::min({n, data_.size() - at_, chunk_});
  std::copy_n(data_.data() + at_, take, buf);
  at_ += take;
  return static_cast<long>(take);
}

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

InDir::InDir(const std::string& dir) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

InDir::~InDir() { std::filesystem::current_path(previous_); }

}  // namespace testutil
