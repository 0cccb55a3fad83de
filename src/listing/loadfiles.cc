#include "listing/loadfiles.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "host/controlbyte.h"

namespace listing {

namespace {

// An object rather than a function, so that the sort inlines the comparison.
// No make bench case shows it on its own any more: a run sorts by keys
// (sortfiles), and whole names are compared only where their first eight
// bytes are alike, which few are.
constexpr auto byname = [](const entries::fileentry& a, const entries::fileentry& b) { return a.name < b.name; };

}  // namespace

uint16_t packdate(host::LocalDays& days, std::time_t mtime) {
  std::optional<host::CivilDate> date = days.dateof(mtime);
  if (!date) return (1 << 5) | 1;
  int year = date->year1900 + 1900;
  int month = date->month0 + 1;
  int day = date->mday;
  if (year < 1980) {
    year = 1980;
    month = 1;
    day = 1;
  } else if (year > 2107) {
    year = 2107;
    month = 12;
    day = 31;
  }
  return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

std::optional<host::FileList> listdirectory(host::Fs& fs, const std::string& hostdir, bool namesbeyond) {
  constexpr auto servable = [](std::string_view name) {
    return name != "FILES.BBS" &&
           std::none_of(name.begin(), name.end(), [](char c) { return host::iscontrol(c); });
  };
  return fs.listfiles(hostdir, namesbeyond ? SIZE_MAX : entries::kMaxFiles, servable);
}

leftout intotable(std::optional<host::FileList> listed, entries::filetable& table, host::LocalDays& days) {
  table.clear();
  leftout left;
  if (!listed) {
    left.unreadable = true;
    return left;
  }
  for (std::string& name : listed->refused)
    if (name != "FILES.BBS") left.unservable.push_back(std::move(name));
  for (host::DirEntry& file : listed->files)
    table.push_back({std::move(file.name), file.size, packdate(days, file.mtime), 0});
  left.overflow = listed->beyond;
  if (table.size() <= entries::kMaxFiles) return left;
  left.overflow = table.size() - entries::kMaxFiles;
  std::nth_element(table.begin(), table.begin() + entries::kMaxFiles, table.end(), byname);
  for (auto file = table.begin() + entries::kMaxFiles; file != table.end(); ++file)
    left.overflown.push_back(std::move(file->name));
  std::sort(left.overflown.begin(), left.overflown.end());
  table.resize(entries::kMaxFiles);
  return left;
}

leftout loadfiles(host::Fs& fs, const std::string& hostdir, entries::filetable& table, host::LocalDays& days,
                  bool namesbeyond) {
  return intotable(listdirectory(fs, hostdir, namesbeyond), table, days);
}

std::string areadirectory(const std::string& filepath) { return filepath.empty() ? "\\" : filepath; }

namespace {

using sortkey = std::pair<uint64_t, uint32_t>;  // a name's first eight bytes, its place

// Sorts the keys by their bytes, a byte at a time from the last, keeping
// the order of keys that are alike.
void radixsort(std::vector<sortkey>& keys) {
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const sortkey& key : keys)
    for (size_t byte = 0; byte < 8; ++byte) ++counts[byte][key.first >> (8 * byte) & 0xFF];
  std::vector<sortkey> sorted(keys.size());
  for (size_t byte = 0; byte < 8; ++byte) {
    std::array<uint32_t, 256>& count = counts[byte];
    // A byte that every key has leaves their order as it is (make bench:
    // the folder of 300,000 files, whose 2000 names listed all begin with
    // the same byte; no other case has such a byte).
    if (std::find(count.begin(), count.end(), keys.size()) != count.end()) continue;
    uint32_t at = 0;
    for (uint32_t& each : count) at += std::exchange(each, at);
    for (const sortkey& key : keys) sorted[count[key.first >> (8 * byte) & 0xFF]++] = key;
    keys.swap(sorted);
  }
}

}  // namespace

void sortfiles(entries::filetable& table) {
  // Sorted as the first eight bytes of each name and its place, which move
  // and compare faster than whole entries; the entries then move once (make
  // bench: the board of 120,000 files).
  std::vector<sortkey> keys(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    uint64_t key = 0;
    for (size_t at = 0; at < 8; ++at)
      key = key << 8 | (at < table[i].name.size() ? static_cast<unsigned char>(table[i].name[at]) : 0);
    keys[i] = {key, static_cast<uint32_t>(i)};
  }
  auto byentryname = [&](const sortkey& a, const sortkey& b) { return byname(table[a.second], table[b.second]); };
  // A radix sort's counts cost more than a comparison sort of a few keys
  // (make bench: the 20,000 areas of 5 files).
  constexpr size_t kRadixFrom = 256;
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end(), [&](const sortkey& a, const sortkey& b) {
      return a.first != b.first ? a.first < b.first : byentryname(a, b);
    });
  } else {
    radixsort(keys);
    // Names that share their first eight bytes, sorted among themselves.
    for (auto alike = keys.begin(); alike != keys.end();) {
      auto end = std::find_if(alike, keys.end(), [&](const sortkey& key) { return key.first != alike->first; });
      if (end - alike > 1) std::sort(alike, end, byentryname);
      alike = end;
    }
  }
  // Entry i goes to the place of keys[i]: each cycle of the permutation in turn.
  for (size_t start = 0; start < keys.size(); ++start) {
    if (keys[start].second == start) continue;
    entries::fileentry moving = std::move(table[start]);
    size_t at = start;
    for (size_t from = keys[at].second; from != start; from = keys[at].second) {
      table[at] = std::move(table[from]);
      keys[at].second = static_cast<uint32_t>(at);
      at = from;
    }
    table[at] = std::move(moving);
    keys[at].second = static_cast<uint32_t>(at);
  }
}

}  // namespace listing
